#pragma once

// Fetches one file of a known length over one or more connections to its
// server, through the session's shared connections, into the caller's file at
// the bytes' places. A fresh transfer starts with one request for the whole
// file, a continued one with a range for the first bytes it lacks; the governor
// decides when more connections join. From the first join on the file goes in
// pieces of a size the plan chooses (RangePlan), each asked for as a bounded
// range with If-Range, and a connection that has fetched its piece takes the
// next, or half of the largest piece left. A server that refuses a further
// connection, answers a range with the whole file or with less than asked,
// gets no more of them; the connections that work go on. Every range answer
// must carry the file's validator (its strong ETag, else its Last-Modified):
// one that does not is of another version of the file, and the transfer ends
// so that the file starts over. An answer to a fresh transfer that is not the
// announced file (another status, another length) is taken as one stream, as a
// plain transfer would.

#include "transfer/ranges/ConnectionGovernor.h"
#include "transfer/ranges/RangeFetch.h"
#include "transfer/ranges/RangePlan.h"
#include "transfer/ranges/WrittenRanges.h"

#include <QtGlobal>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class HttpSession;
class RawHeaders;

class SegmentedTransfer {
public:
    struct Hooks {
        // The head of the first answer is in. False ends the transfer (End::Rejected):
        // the caller has said why.
        std::function<bool(const std::string& head, long status)> firstHead;
        // Writes bytes at their offset in the file; false when that fails.
        std::function<bool(qint64 offset, std::string_view bytes)> write;
        // Bytes received so far, after each step that brought some.
        std::function<void(qint64 received)> progress;
        // Between steps and while waiting; true stops the transfer (a cancel).
        std::function<bool()> pass;
    };

    // Where a transfer starts.
    struct Start {
        // What the file already holds; empty for a fresh transfer.
        std::vector<ByteRange> kept;
        // The validator that every range answer must carry: a strong ETag (quoted) or a
        // Last-Modified. A fresh transfer takes it from its first answer.
        std::string validator;
    };

    enum class End {
        Complete,
        // An answer came from another version of the file (another validator, a range that
        // does not fit it): what is held cannot be continued.
        Changed,
        // Every byte arrived, but what was written does not cover the file exactly once.
        Incomplete,
        // The address could not be opened, or nothing came in time before the first answer.
        NotFound,
        // A connection failed or stalled and no other could take its bytes.
        ReadFailed,
        WriteFailed,
        Cancelled,
        Rejected,
    };

    // length: the file's; -1 for a fresh transfer of a file that only its first answer
    // describes, which goes in pieces when that answer gives the whole file with one length
    // and offers ranges of it, and is taken as one stream otherwise.
    SegmentedTransfer(HttpSession& session, std::string url, qint64 length, ConnectionTuning tuning,
        std::chrono::milliseconds stallLimit, Hooks hooks, Start start = {});
    ~SegmentedTransfer();
    SegmentedTransfer(const SegmentedTransfer&) = delete;
    SegmentedTransfer& operator=(const SegmentedTransfer&) = delete;

    End run();

    qint64 received() const { return m_received; }
    // Status and head of the first answer, once it is in.
    long statusCode() const { return m_status; }
    const std::string& firstHead() const { return m_firstHead; }
    // Whether the answer was taken as the announced file, piece by piece.
    bool spread() const { return m_spread; }
    // The most connections that fetched at once, and how many requests were made in all.
    int peakConnections() const { return m_peak; }
    int requestsMade() const { return m_requests; }
    // The head of the whole file of another version that a range was answered with (End::Changed);
    // empty when none came.
    const std::string& newVersionHead() const { return m_newVersionHead; }
    // Why the transfer failed, in a few words; empty when it did not.
    const std::string& failure() const { return m_failure; }
    // The bytes written into the file (kept ones included), for a later transfer that
    // continues this one; what waits in memory is not among them until writeOut().
    const std::vector<ByteRange>& doneRanges() const { return m_written.ranges(); }
    // Writes what the connections have gathered; false when that fails.
    bool writeOut() { return flushAll(); }
    // Range answers failed or fell short, again, and none brought its piece whole, while
    // the request for the whole file went well: this server's ranges do not work. A
    // continued transfer asks for ranges alone, and a cut of them all is no sign of that.
    bool rangesBroke() const
    {
        return !m_continued && m_rangeFailures >= 2 && m_rangeSuccesses == 0 && !m_wholeFailed;
    }

private:
    struct Worker;

    End steps();
    // Puts a request for the piece into worker (the whole file when whole).
    void startFetch(Worker& worker, const RangePlan::Piece& piece, bool whole);
    RangeFetch::Sink sinkFor(Worker& worker);
    // Writes what the worker has gathered; false when that fails.
    bool flush(Worker& worker);
    bool flushAll();
    // Returns false when the transfer has to end (m_end says how).
    bool look(Worker& worker);
    // A range was asked for and not yet judged, and none so far was taken.
    bool rangesUnproven() const;
    bool judgeFirst(Worker& worker);
    // For a file of no known length: takes the one that the first answer gives, where the
    // file can go in pieces, and the first worker fetches all of it.
    void learnLength(Worker& worker, const RawHeaders& head);
    // The verdict on a range answer's head.
    enum class Verdict { Take, Refused, Changed };
    Verdict judgeRange(Worker& worker);
    // The first answer of a continued transfer; false when the transfer has to end.
    bool judgeContinued(Worker& worker);
    // The worker's connection is gone: its piece waits, and no more connections join.
    void lose(Worker& worker);
    void takeWork(Worker& worker);
    void addConnections();
    void stopAll();
    // How long the connections open before the last addition have all received nothing.
    std::chrono::steady_clock::duration quietOfOld(std::chrono::steady_clock::time_point now) const;
    // Whether the connection fetching piece id has gone quiet, so that a free one takes its rest.
    bool pieceQuiet(int id, std::chrono::steady_clock::time_point now) const;
    int active() const;
    int starting() const;

    HttpSession& m_session;
    std::string m_url;
    // Where pieces are asked for: the address that gave the first answer.
    std::string m_address;
    qint64 m_length;
    RangePlan m_plan;
    ConnectionGovernor m_governor;
    std::chrono::milliseconds m_stallLimit;
    Hooks m_hooks;
    std::vector<std::unique_ptr<Worker>> m_workers;
    bool m_continued;
    std::string m_validator;
    WrittenRanges m_written;
    int m_rangeFailures = 0;
    int m_rangeSuccesses = 0;
    // A range answer was judged to fit: the server serves ranges.
    bool m_rangeTaken = false;
    bool m_wholeFailed = false;

    End m_end = End::Complete;
    bool m_ended = false;
    bool m_spread = true;
    bool m_writeFailed = false;
    // How many connections the server took at once; after a refusal no more than that.
    int m_allowed;
    long m_status = 0;
    std::string m_failure;
    // Why the connection lost last failed.
    std::string m_lastLoss;
    std::string m_firstHead;
    std::string m_newVersionHead;
    qint64 m_received = 0;
    int m_peak = 0;
    std::chrono::steady_clock::time_point m_started;
    bool m_answerTimed = false;
    // How many times connections were added.
    int m_batch = 0;
    int m_requests = 0;
};
