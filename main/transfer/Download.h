#pragma once

// Copies one remote file into one local file over HTTP, synchronously, while
// the message loop keeps running; asks the server about the file with a HEAD
// request. The owner learns what happened through the four signals, which are
// emitted synchronously (the handler runs before the transfer goes on).

#include "transfer/RetryPolicy.h"
#include "transfer/files/FileDigest.h"
#include "transfer/files/PartFile.h"
#include "transfer/http/ProxyChoice.h"
#include "transfer/ranges/ConnectionGovernor.h"

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class HttpConnectionPool;
class HttpRequest;
class HttpSession;
class LocalFileWriter;
class MessagePump;
class RawHeaders;
class SpeedLimit;
struct RequestHeaders;

// A failure that the owner must tell from success and that no signal reports:
// the local file cannot be opened or written, or a header value cannot be read.
class DownloadFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Download : public QObject {
    Q_OBJECT
public:
    explicit Download(QObject* parent = nullptr);
    ~Download() override;

    bool FileExists() const;
    const std::string& LastModified() const;
    float FileSize() const;
    void setFileSize(float New_FileSize);
    const std::string& LocalFile() const;
    void setLocalFile(const std::string& New_LocalFile);
    const std::string& RemoteFileName() const;
    const std::string& RemoteFileType() const;
    const std::string& Url() const;
    void setUrl(const std::string& New_Url);
    const std::string& SiteUser() const;
    void setSiteUser(const std::string& New_SiteUser);
    const std::string& SitePassword() const;
    void setSitePassword(const std::string& New_SitePassword);

    // Connection and stall limits; the defaults are 30 s and 60 s. Tests shorten them.
    void setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds stall);
    // A transfer that stays under bytesPerSecond for the time over fails with "Could not
    // read URL"; the default is 1024 bytes a second over 60 s. Tests shorten it.
    void setLowSpeedLimit(long bytesPerSecond, std::chrono::seconds over);
    // Whether a transfer accepts a compressed answer (gzip, deflate), decoded before it is
    // written: for pages. A video is asked for as stored, and one that arrives encoded
    // anyway is decoded, or fails when its coding is unknown.
    void setAcceptCompressed(bool accept) { m_acceptCompressed = accept; }
    // When a request that failed for a reason that may pass is asked again; none by default.
    // While it waits, DownloadRetrying counts the seconds down.
    void setRetryPolicy(RetryPolicy policy) { m_retry = std::move(policy); }
    const RetryPolicy& retryPolicy() const { return m_retry; }
    // A wait before a retry ends at once, and the transfer fails with the last reason (the
    // owner's item has changed). No effect when nothing waits.
    void abandonRetry() { m_abandonRetry = true; }

    // With keepParts, a transfer writes into a hidden part file beside LocalFile that stays
    // when it is cancelled, cut or the process ends, with a record of what it holds; the
    // next transfer into LocalFile for the same source address asks only for the rest
    // (Range with If-Range), when the server offers ranges and still has the same file. A
    // transfer that fails for good keeps such a part for a later one, and removes any
    // other. Off by default (page fetches).
    void setKeepParts(bool keep) { m_keepParts = keep; }
    // The address the part belongs to (the item's own address); Url when empty.
    void setSourceAddress(std::string address) { m_sourceAddress = std::move(address); }
    // The next StartDownload starts over, whatever part lies there.
    void setStartOver(bool startOver) { m_startOver = startOver; }
    // A completed transfer puts a file that stood at LocalFile into the desktop's trash
    // rather than replacing it; off by default.
    void setTrashReplaced(bool trash) { m_trashReplaced = trash; }
    bool trashReplaced() const { return m_trashReplaced; }

    // The agent text of the requests made from now on; the design's own when empty. Side
    // sessions keep the design's text unless they are given one.
    void setAgent(std::string agent);
    // The Referer of the requests made from now on (every HEAD, GET and range); none when empty.
    void setReferer(std::string referer);
    // How the requests made from now on reach the network, side sessions' too; directly by
    // default. A transfer that fails on a direct connection while the environment names a
    // proxy says so in its failureDetail.
    void setProxy(ProxyChoice proxy);
    // Looks at the head of each answer of a transfer before its body is read, redirections
    // followed: the final answer's header block and status. An answer that the check does not
    // take ends the transfer at once, before the local file is opened or anything is retried:
    // DownloadError("Could not read URL") with the detail "the answer was not taken". None
    // by default; an empty function removes it.
    using AnswerCheck = std::function<bool(const std::string& headerBlock, long status)>;
    void setAnswerCheck(AnswerCheck check) { m_answerCheck = std::move(check); }
    // The media type of the last information request's answer as sent, parameters and all
    // ("video/mp4", "text/html; charset=utf-8"); "" when it gave none.
    const std::string& contentType() const { return m_contentType; }

    // What happened, in a few words, when the last operation emitted DownloadError or
    // DownloadCancelled ("too many redirects", "cancelled"); empty otherwise. The error
    // texts themselves stay the two of the component.
    const std::string& failureDetail() const { return m_failureDetail; }

    // True when DownloadComplete was emitted. Throws DownloadFailure when the local file
    // cannot be opened or written, or when its information request throws.
    bool StartDownload();
    // Makes the running transfer stop and emit DownloadCancelled, or a running information
    // request stop with nothing known; no effect on a later operation.
    void CancelDownload();
    // What every request of the operations from now on carries for the item (a browser's
    // agent, Referer and cookies); none when null. Kept in memory only.
    void setRequestHeaders(std::shared_ptr<const RequestHeaders> headers);
    // A session of its own over this component's connections, for requests made beside
    // its transfers (the next item's page and HEAD), with agent (the design's own when empty)
    // and carrying headers when given; null when none can be opened.
    std::shared_ptr<HttpSession> sideSession(
        const std::string& agent = {}, std::shared_ptr<const RequestHeaders> headers = {});
    // Takes the facts of an answer to a HEAD request for url made beside (a header block
    // as headerBlock gives it, and its status) as RequestInformation would have read them,
    // and sets Url to url. Throws as RequestInformation does.
    void useInformation(const std::string& url, const std::string& block, long status);
    // HEAD request for Url; fills FileExists, LastModified, FileSize, RemoteFileName, RemoteFileType.
    // Throws DownloadFailure when the Content-Length value is no number, or when the answer
    // gives two different ones.
    void RequestInformation();
    // The HTTP status of the answer whose body the last StartDownload delivered, 0 when none
    // arrived. An error page is delivered like any body; its owner may want to know.
    long statusCode() const;
    // The address that the last StartDownload's answer came from, redirections followed; "" when
    // no answer arrived or the file came over several connections. A page's relative addresses
    // and its media's Referer are the final page's.
    const std::string& effectiveUrl() const { return m_effectiveUrl; }
    // The HTTP status of the last information request's answer, 0 when none arrived.
    long informationStatus() const { return m_informationStatus; }

    // A transfer writes into a temporary file beside LocalFile and never touches LocalFile
    // unless it completes: then the temporary file replaces LocalFile before DownloadComplete.
    // While held, a completed transfer waits instead for the owner, who has the last word on
    // whether the answer was the file: commitLocalFile() or discardLocalFile(). A held file
    // left undecided is discarded by the next StartDownload.
    void setHoldCompletedFile(bool hold);
    // Puts the held file in LocalFile's place. Throws DownloadFailure when it cannot.
    void commitLocalFile();
    void discardLocalFile();
    // A body that passes maxBytes stops its transfer, which emits DownloadError with
    // description; 0 for no limit.
    void setSizeLimit(qint64 maxBytes, std::string description = {});
    // Bytes of the file that the running or the last transfer holds, those of a part it
    // continued included.
    qint64 bytesReceived() const { return m_bytesReceived; }
    // Bytes that came in during the running or the last StartDownload: what its speed is
    // measured by.
    qint64 bytesThisRun() const { return m_bytesThisRun; }
    // The exact Content-Length of the last information request's answer, -1 when it gave
    // none. FileSize holds it only to 24 bits.
    qint64 announcedLength() const { return m_announcedLength; }
    // Whether the last transfer's answer said where its body ends (a length or chunks), so
    // that the connection's close could not end it early unnoticed.
    bool bodyHadOwnLength() const { return m_bodyHadOwnLength; }
    // The Content-Length of the last transfer's answer, -1 when it gave none.
    qint64 bodyLength() const { return m_bodyLength; }

    // The budget of received bytes a second that every request of this component draws
    // from (its transfers on every connection, the pages fetched beside); none when null.
    // Shared, so that its owner can change the rate during a transfer. Given before the
    // first request.
    void setSpeedLimit(std::shared_ptr<SpeedLimit> limit);

    // Connections to one file at most (1: one connection, as a plain transfer). More join
    // a transfer only where its server offers ranges and they raise the speed.
    void setConnectionLimit(int limit);
    int connectionLimit() const { return m_connectionTuning.limit; }
    // How and when connections join; tests shorten the waits.
    void setConnectionTuning(const ConnectionTuning& tuning) { m_connectionTuning = tuning; }
    // The most connections that fetched the last transfer's file at once; 1 for a plain transfer.
    int connectionsUsed() const { return m_connectionsUsed; }
    // Whether the last information request's answer offered byte ranges.
    bool rangesOffered() const { return m_rangesOffered; }

signals:
    void DownloadComplete();
    // A whole percentage when FileSize > 0, else the bytes received so far.
    void DownloadProgress(qint64 lProgress);
    void DownloadError(const std::string& sErrorDescription);
    void DownloadCancelled(qint64 lPosition);
    // A request failed for a reason that may pass and is asked again in secondsLeft: retry
    // (1 for the first) of retries. Emitted when the wait begins and at every second.
    void DownloadRetrying(qint64 secondsLeft, int retry, int retries);

private:
    void OpenInternet();
    // The connection pool, made on first use.
    const std::shared_ptr<HttpConnectionPool>& connections();
    const char* agent() const;
    void CloseInternet();
    void pump(int times = 1);
    // StartDownload after its information request: steps from opening the address on,
    // attempt after attempt.
    bool transfer();
    // How one attempt of a transfer ended.
    struct Attempt {
        enum class End { Completed, Cancelled, Failed, StartOver, DigestMismatch };
        static Attempt ended(End end)
        {
            Attempt attempt;
            attempt.end = end;
            return attempt;
        }
        End end = End::Failed;
        // For Failed: the component's error text, and whether it may pass.
        std::string error;
        bool mayPass = false;
        std::optional<std::chrono::milliseconds> retryAfter;
        // For Failed: the server's range answers failed, and none brought its piece.
        bool rangesBroke = false;
    };
    // What a part holds that a transfer may continue.
    struct KeptPart {
        PartRecord record;
        // The bytes of the part that count, in order and apart.
        std::vector<ByteRange> kept;
        qint64 keptBytes = 0;
    };
    // part: what may be continued, as transfer() looked at it (only when parts are kept).
    Attempt transferOnce(HttpSession& session, const std::optional<KeptPart>& part, bool retriesLeft);
    // An attempt over one or more connections, for a file of announced length whose
    // server offers ranges, fresh or continuing part.
    Attempt spreadOnce(HttpSession& session, bool retriesLeft, const KeptPart* part);
    // A file received whole: held for the owner's verdict, or put in place now. A
    // failure leaves the file with the caller, which discards it.
    void completeFile(std::unique_ptr<LocalFileWriter>& file, bool isPart);
    // Takes the whole file's digest that an answer sends, for the attempt that wrote it;
    // continuing is whether the answer continues what an earlier one gave.
    void noteDigest(const RawHeaders& head, long status, bool continuing);
    // Whether the received file has the digest its server sent; true when it sent none.
    // Closes the file; on a mismatch, failureDetail says so.
    bool digestHolds(LocalFileWriter& file);
    // A failure on a direct connection while the environment names a proxy says so.
    void noteUnusedProxy();
    enum class WaitEnd { Elapsed, Cancelled, Abandoned };
    WaitEnd waitBeforeRetry(std::chrono::milliseconds delay, int retry);
    std::string source() const { return m_sourceAddress.empty() ? m_Url : m_sourceAddress; }
    // The part of LocalFile that this transfer may continue; nullopt for none.
    std::optional<KeptPart> continuablePart() const;
    // The bytes of the part that a later transfer would not ask for again; 0 without one.
    qint64 heldPartBytes() const;
    PartRecord freshRecord(const RawHeaders& head, std::optional<qint64> ownLength) const;
    void readFacts(const std::string& buffer, long statusCode);
    void applyFallback(long statusCode);
    qint64 progressValue(qint64 counter) const;

    bool bCancel = false;
    // StartDownload is running (its information request included).
    bool m_transferRunning = false;
    std::string m_LocalFile;
    std::string m_Url;
    std::string m_SiteUser;
    std::string m_SitePassword;
    std::string m_LastModified;
    float m_FileSize = 0;
    std::string m_RemoteFileName;
    std::string m_RemoteFileType;
    std::string m_contentType;
    std::string m_agent;
    std::string m_referer;
    ProxyChoice m_proxy;
    // The digest of the file being received, as its server sent it.
    std::optional<FileDigest> m_expectedDigest;
    AnswerCheck m_answerCheck;
    bool m_FileExists = false;
    long m_statusCode = 0;
    std::string m_effectiveUrl;
    long m_informationStatus = 0;
    // Outlives hInternet: its connections serve every later session.
    std::shared_ptr<HttpConnectionPool> m_connections;
    std::shared_ptr<SpeedLimit> m_speedLimit;
    // Shared with a running transfer, so that a request made from one of its
    // event handlers can close the handle without pulling it from under the transfer.
    std::shared_ptr<HttpSession> hInternet;
    bool bInfoRequested = false;
    bool bCloseInternetAfterInfo = false;

    bool m_holdCompletedFile = false;
    std::unique_ptr<LocalFileWriter> m_heldFile;
    qint64 m_sizeLimit = 0;
    std::string m_sizeLimitText;
    qint64 m_bytesReceived = 0;
    qint64 m_bytesThisRun = 0;
    qint64 m_announcedLength = -1;
    bool m_bodyHadOwnLength = false;
    bool m_rangesOffered = false;
    // The address the information request's facts belong to.
    std::string m_factsUrl;
    ConnectionTuning m_connectionTuning;
    int m_connectionsUsed = 0;
    qint64 m_bodyLength = -1;

    std::shared_ptr<const RequestHeaders> m_requestHeaders;
    std::unique_ptr<MessagePump> m_pump;
    std::chrono::milliseconds m_connectLimit { 30000 };
    std::chrono::milliseconds m_stallLimit { 60000 };
    long m_lowSpeedBytes = 1024;
    std::chrono::seconds m_lowSpeedTime { 60 };
    bool m_acceptCompressed = false;
    std::string m_failureDetail;

    RetryPolicy m_retry;
    bool m_abandonRetry = false;
    bool m_keepParts = false;
    bool m_startOver = false;
    bool m_trashReplaced = false;
    std::string m_sourceAddress;
    // The held file is the part of LocalFile, whose record goes with it.
    bool m_heldIsPart = false;
};
