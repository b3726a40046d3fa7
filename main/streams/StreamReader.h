#pragma once

// Reads what a stream's address names, over the program's connections: the
// HLS master playlist and the media playlists of the chosen variant and its
// audio, or the DASH manifest; the keys the pieces are encrypted with; and
// the length of a single file that DASH names, so that it can be fetched in
// ranges. Every text is read within the size limit, playlists within the
// nesting limit, and a playlist that names one already read is a loop.

#include "streams/StreamPlan.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

class HttpSession;

class StreamReader {
public:
    // Lets events through between waits; true stops the reading (a cancel).
    using Pass = std::function<bool()>;

    StreamReader(std::shared_ptr<HttpSession> session, Pass pass);

    // The plan of the stream at address, the variant and representations chosen by
    // heightLimit (nullopt: the best). nullopt when pass() stopped it; throws StreamError
    // with the reason when the stream cannot be downloaded.
    std::optional<StreamPlan> read(const std::string& address, std::optional<int> heightLimit);

    // A single file is fetched in ranges of this size.
    static constexpr qint64 singleFilePiece = 2 * 1024 * 1024;

private:
    struct Text {
        std::string body;
        // The address it came from in the end, against which what it names is resolved.
        std::string address;
    };
    // nullopt when stopped.
    std::optional<Text> fetchText(const std::string& address);
    std::optional<std::string> fetchKey(const std::string& address);
    // The length of the file at address, when its server offers ranges of it.
    std::optional<qint64> rangedLength(const std::string& address);
    bool readHls(StreamPlan& plan, const Text& text, std::optional<int> heightLimit, int depth);
    bool readMedia(StreamPlan& plan, const std::string& address, StreamTrack::Kind kind,
        std::optional<int> heightLimit, int depth);
    bool splitSingleFiles(StreamPlan& plan);
    void noteText(const std::string& text);

    std::shared_ptr<HttpSession> m_session;
    Pass m_pass;
    std::set<std::string> m_visited;
    std::string m_texts;
    bool m_stopped = false;
};
