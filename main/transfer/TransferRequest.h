#pragma once

// What one operation of the Download component is asked to do, and what it
// gives back. A request holds everything that belongs to that one use, so
// that nothing of it stays set for the next; what every use shares (the
// connections, proxy, limits, retries) is the component's TransferSetup.

#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>
#include <string>

struct FileInformation;
struct RequestHeaders;

struct TransferRequest {
    // Looks at the head of each answer before its body is read, redirections followed: the
    // final answer's header block and status. An answer that it does not take ends the
    // transfer at once, before the local file is opened or anything is retried:
    // DownloadError("Could not read URL") with the detail "the answer was not taken".
    using AnswerCheck = std::function<bool(const std::string& headerBlock, long status)>;
    // Tells the owner what the head of the transfer's answer says of the file, before anything
    // of it is written: the local file from then on (empty: localFile as asked), or nullopt to
    // turn the answer down, which ends the transfer as an answer that an AnswerCheck does not
    // take ends it.
    using HeadDescription = std::function<std::optional<std::string>(const FileInformation& facts)>;

    // A request for url into localFile, with nothing else asked.
    static TransferRequest of(std::string url, std::string localFile = {})
    {
        TransferRequest request;
        request.url = std::move(url);
        request.localFile = std::move(localFile);
        return request;
    }

    // The address of the remote file, and the local file that a transfer writes.
    std::string url;
    std::string localFile;

    // What each request carries: the agent text (the design's own when empty), the Referer
    // (none when empty) and an item's browser headers (agent, Referer and cookies; none when null).
    std::string agent;
    std::string referer;
    std::shared_ptr<const RequestHeaders> headers;

    // A compressed answer (gzip, deflate) is accepted and decoded before it is written: for
    // pages. A video is asked for as stored, and one that arrives encoded anyway is decoded,
    // or fails when its coding is unknown.
    bool acceptCompressed = false;
    // A body that passes sizeLimit bytes stops the transfer, which emits DownloadError with
    // sizeLimitText; 0 for no limit.
    qint64 sizeLimit = 0;
    std::string sizeLimitText;
    AnswerCheck answerCheck;
    // Instead of an information request before the transfer (which StartDownload would make
    // on a component that never made one), the facts are read from the head of the first
    // answer that the transfer takes, as RequestInformation reads a HEAD's, and the
    // information properties hold them from then on; that answer's head goes to
    // describeByHead. localFile may be empty then: the description names it. The answers
    // of later attempts are judged by those facts, as after an information request.
    HeadDescription describeByHead;

    // The transfer writes into a hidden part file beside localFile that stays when it is
    // cancelled, cut or the process ends, with a record of what it holds; a later transfer
    // into localFile for the same source address asks only for the rest (Range with
    // If-Range), when the server offers ranges and still has the same file. A transfer that
    // fails for good keeps such a part for a later one, and removes any other.
    bool keepParts = false;
    // The address the part belongs to (the item's own address); url when empty.
    std::string sourceAddress;
    // The transfer starts over, whatever part lies there.
    bool startOver = false;
    // localFile is the program's own (the page fetched last): a file there is replaced, and
    // never goes to the desktop's trash as a video that a transfer replaces may.
    bool programsOwnFile = false;
    // A completed transfer waits for the owner, who has the last word on whether the
    // answer was the file: Download::commitLocalFile() or discardLocalFile().
    bool holdCompletedFile = false;
};

// How a StartDownload ended, with what the owner may want to judge of the answer.
struct TransferResult {
    enum class End { Complete, Error, Cancelled };
    End end = End::Error;
    // For Error: the component's text ("Could not find URL", "Could not read URL", or a
    // size limit's text).
    std::string error;
    // What happened, in a few words, for Error and Cancelled ("too many redirects",
    // "cancelled"); empty otherwise.
    std::string failureDetail;
    // The HTTP status of the answer whose body was delivered, 0 when none arrived. An
    // error page is delivered like any body.
    long statusCode = 0;
    // Where the answer came from, redirections followed; "" when no answer arrived or the
    // file came over several connections.
    std::string effectiveUrl;
    // Bytes of the file that the transfer holds, those of a part it continued included, and
    // those that came in during this transfer.
    qint64 bytesReceived = 0;
    qint64 bytesThisRun = 0;
    // Whether the answer said where its body ends (a length or chunks), and its
    // Content-Length (-1 when it gave none).
    bool bodyHadOwnLength = false;
    qint64 bodyLength = -1;
    // The most connections that fetched the file at once.
    int connectionsUsed = 0;

    bool completed() const { return end == End::Complete; }
};

// The facts that an information request found about a remote file.
struct FileInformation {
    bool exists = false;
    std::string lastModified;
    // Bytes, -1 when the answer gave none; only to 24 bits (announcedLength is exact).
    float fileSize = 0;
    std::string remoteFileName;
    // The subtype of the answer's media type ("x-flv"), and the media type as sent,
    // parameters and all ("video/mp4", "text/html; charset=utf-8").
    std::string remoteFileType;
    std::string contentType;
    // The HTTP status of the answer, 0 when none arrived.
    long status = 0;
    qint64 announcedLength = -1;
    bool rangesOffered = false;
    // Which version of the file the facts are of: its strong ETag, else its Last-Modified;
    // "" when the answer named none.
    std::string validator;
};
