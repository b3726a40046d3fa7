#pragma once

// Fetches the pieces of a stream into its piece store, in order of playback,
// on several connections at once through the program's shared connections
// (one server's pieces share kept connections; over https they share one
// HTTP/2 connection). A piece begun is continued where it stopped; one that
// fails for a reason that may pass is asked again by the retry rules; one
// that fails for good fails the stream with the piece's reason. An encrypted
// piece is decrypted once it is whole.

#include "streams/StreamPlan.h"
#include "transfer/RetryPolicy.h"

#include <QtGlobal>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class HttpSession;
class PieceStore;

class PieceFetcher {
public:
    struct Hooks {
        // Bytes of the pieces in so far, over the expected total (known lengths, else
        // the announced bandwidth over the pieces' durations), and of those the bytes that
        // came in this run.
        std::function<void(qint64 done, qint64 expected, qint64 fetched)> progress;
        // Between steps and while waiting; true stops the fetch (a cancel).
        std::function<bool()> pass;
        // Nothing is coming and a piece that failed for a reason that may pass is asked
        // again in secondsLeft: its retry of retries. At the start of the wait and every second.
        std::function<void(qint64 secondsLeft, int retry, int retries)> retrying;
    };
    enum class End { Complete, Failed, Cancelled };

    PieceFetcher(HttpSession& session, const StreamPlan& plan, PieceStore& store, int connections,
        RetryPolicy retry, std::chrono::milliseconds stallLimit, Hooks hooks);
    ~PieceFetcher();
    PieceFetcher(const PieceFetcher&) = delete;
    PieceFetcher& operator=(const PieceFetcher&) = delete;

    End run();
    // Why the fetch failed, in the words of the item; empty when it did not.
    const std::string& failure() const { return m_failure; }
    // Body bytes that came over the network in this run.
    qint64 bytesFetched() const { return m_fetched; }
    // The most pieces that came at once.
    int peakConnections() const { return m_peak; }
    // The bytes of all pieces once they are in.
    qint64 totalBytes() const;

private:
    struct Job;
    struct Slot;

    void start(Slot& slot, Job job);
    // False when the fetch has to end (m_end says how).
    bool look(Slot& slot);
    bool judge(Slot& slot);
    bool complete(Slot& slot);
    // The piece of slot failed: asked again later, or the end of the fetch.
    bool retryOrFail(Slot& slot, const std::string& reason, bool mayPass,
        std::optional<std::chrono::milliseconds> retryAfter = std::nullopt);
    void report();
    // The piece's length is known now.
    void learnLength(int track, int index, qint64 length);

    HttpSession& m_session;
    const StreamPlan& m_plan;
    PieceStore& m_store;
    int m_connections;
    RetryPolicy m_retry;
    std::chrono::milliseconds m_stallLimit;
    Hooks m_hooks;

    std::deque<Job> m_waiting;
    std::vector<std::unique_ptr<Slot>> m_slots;
    // Lengths learned from the answers, by track and piece, -1 where unknown.
    std::vector<std::vector<qint64>> m_lengths;
    // Per track, what the expected total is made of: the lengths known, and the seconds of
    // the pieces known and of those not known.
    struct Sums {
        qint64 knownBytes = 0;
        double knownSeconds = 0;
        double unknownSeconds = 0;
    };
    std::vector<Sums> m_sums;
    qint64 m_doneBytes = 0;
    qint64 m_fetched = 0;
    int m_peak = 0;
    std::string m_failure;
    End m_end = End::Complete;
    qint64 m_reportedDone = -1;
    qint64 m_reportedWait = -1;
    qint64 m_reportedExpected = -1;
};
