#pragma once

// Joins the pieces of a stream into one playable file with libavformat,
// without transcoding: MPEG-TS and fragmented-MP4 pieces are remuxed into an
// MP4, or a Matroska file where the codecs do not fit MP4; a video track and
// an audio track apart become one file with both streams; the timestamps of
// each stretch after a discontinuity are made to follow the stretch before.

#include "streams/StreamPlan.h"

#include <functional>
#include <string>

class PieceStore;

class StreamJoiner {
public:
    enum class End { Complete, Failed, Cancelled };
    // Between packets now and then; true stops the join (a cancel).
    using Pass = std::function<bool()>;

    StreamJoiner(const StreamPlan& plan, const PieceStore& store, Pass pass);

    // Writes the joined file at base + ".mp4" (or ".mkv"), through a temporary file in the
    // pieces' folder, replacing what stood there, or with trashReplaced putting that in the
    // desktop's trash first (where the folder has no trash it is replaced, and the log says so).
    End join(const std::string& base, bool trashReplaced = false);
    // The path of the file written.
    const std::string& file() const { return m_file; }
    // Why the join failed; empty when it did not.
    const std::string& failure() const { return m_failure; }

    // base and the extension of the file it becomes: target without an extension of a
    // stream or a video.
    static std::string baseOf(const std::string& target);

private:
    End joinAs(const std::string& temporary, const char* format, bool& codecsDoNotFit);

    const StreamPlan& m_plan;
    const PieceStore& m_store;
    Pass m_pass;
    std::string m_file;
    std::string m_failure;
};
