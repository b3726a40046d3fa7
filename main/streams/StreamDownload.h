#pragma once

// Downloads a stream of many pieces (an HLS playlist or a DASH manifest) into
// one playable file: reads what the address names, fetches the pieces on
// several connections into a hidden folder beside the target, continuing what
// an earlier run left there, and joins them. Synchronous; pass() lets events
// through and asks for a cancel, which leaves the pieces for the next run.

#include "transfer/RetryPolicy.h"

#include <QtGlobal>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class HttpSession;

class StreamDownload {
public:
    struct Request {
        std::string address;
        // The file the item names; it becomes that name with ".mp4" or ".mkv" for its
        // extension (an extension of a stream or a video is dropped first).
        std::string target;
        int connections = 8;
        // The "Quality" setting: nullopt for the best, else the tallest picture allowed.
        std::optional<int> heightLimit;
        RetryPolicy retry = RetryPolicy::standard();
        // A file that stood at the joined file's name goes to the desktop's trash rather
        // than being replaced.
        bool trashReplaced = false;
        std::chrono::milliseconds stallLimit { 60000 };
    };
    struct Result {
        enum class End { Complete, Failed, Cancelled };
        End end = End::Failed;
        // Why it failed, in the words the item shows.
        std::string failure;
        // The joined file, once complete.
        std::string file;
    };
    // Bytes of the pieces in, over the expected total, and of those the bytes that came
    // over the network in this run.
    using Progress = std::function<void(qint64 done, qint64 expected, qint64 fetched)>;

    // A wait for a piece's retry, while nothing else comes: secondsLeft, retry of retries.
    using Retrying = std::function<void(qint64 secondsLeft, int retry, int retries)>;

    StreamDownload(std::shared_ptr<HttpSession> session, std::function<bool()> pass, Progress progress = {},
        Retrying retrying = {});

    Result run(const Request& request);

    // The files a run for target may end in: its name with ".mp4", or with ".mkv".
    static std::vector<std::string> filesFor(const std::string& target);
    // Whether a run for target left pieces beside it, and their removal.
    static bool keptFor(const std::string& target);
    static void removeKept(const std::string& target);

    // Body bytes of pieces that came over the network in the last run.
    qint64 bytesFetched() const { return m_fetched; }
    // The most pieces that came at once in the last run.
    int peakConnections() const { return m_peak; }

private:
    std::shared_ptr<HttpSession> m_session;
    std::function<bool()> m_pass;
    Progress m_progress;
    Retrying m_retrying;
    qint64 m_fetched = 0;
    int m_peak = 0;
};
