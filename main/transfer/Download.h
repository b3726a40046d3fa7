#pragma once

// Copies one remote file into one local file over HTTP, synchronously, while
// the message loop keeps running; asks the server about the file with a HEAD
// request. The owner learns what happened through the four signals, which are
// emitted synchronously (the handler runs before the transfer goes on).

#include "transfer/RetryPolicy.h"
#include "transfer/TransferRequest.h"
#include "transfer/TransferSetup.h"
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
    // A component of its own setup, or one that shares setup with others (their connections,
    // speed budget, proxy, limits and retries).
    explicit Download(QObject* parent = nullptr);
    explicit Download(std::shared_ptr<TransferSetup> setup, QObject* parent = nullptr);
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

    // True when DownloadComplete was emitted: the transfer of Url into LocalFile, asked as
    // StartDownload(request) with nothing else asked. Throws as that does.
    bool StartDownload();
    // Runs the transfer of request.url into request.localFile, emitting the events on the
    // way; Url and LocalFile name them from now on. Throws DownloadFailure when the local
    // file cannot be opened or written, or when its information request throws.
    TransferResult StartDownload(const TransferRequest& request);
    // Makes the running transfer stop and emit DownloadCancelled, or a running information
    // request stop with nothing known; no effect on a later operation.
    void CancelDownload();
    // HEAD request for Url; fills FileExists, LastModified, FileSize, RemoteFileName,
    // RemoteFileType. Throws DownloadFailure when the Content-Length value is no number, or
    // when the answer gives two different ones.
    void RequestInformation();
    // The same for request.url, carrying what request carries; Url names it from now on.
    FileInformation RequestInformation(const TransferRequest& request);
    // Takes the facts of an answer to a HEAD request for request.url made beside (a header
    // block as headerBlock gives it, and its status) as RequestInformation would have read
    // them, and sets Url to request.url. A HEAD that the server refused is not asked again:
    // the head of a GET tells of the file then. Throws as RequestInformation does.
    FileInformation useInformation(const TransferRequest& request, const std::string& block, long status);
    // The same for the head of any answer read beside (a GET's), whatever its status.
    FileInformation useAnswerHead(const TransferRequest& request, const std::string& block, long status);
    // What the last information request found.
    const FileInformation& information() const { return m_info; }

    // The setup this component shares with others; what the setters below change.
    const std::shared_ptr<TransferSetup>& setup() const { return m_setup; }
    // Connection and stall limits; the defaults are 30 s and 60 s. Tests shorten them.
    void setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds stall);
    // A transfer that stays under bytesPerSecond for the time over fails with "Could not
    // read URL"; the default is 1024 bytes a second over 60 s. Tests shorten it.
    void setLowSpeedLimit(long bytesPerSecond, std::chrono::seconds over);
    // When a request that failed for a reason that may pass is asked again; none by default.
    // While it waits, DownloadRetrying counts the seconds down.
    void setRetryPolicy(RetryPolicy policy);
    const RetryPolicy& retryPolicy() const;
    // A wait before a retry ends at once, and the transfer fails with the last reason (the
    // owner's item has changed). No effect when nothing waits.
    void abandonRetry() { m_abandonRetry = true; }
    // A completed transfer puts a file that stood at LocalFile into the desktop's trash
    // rather than replacing it; off by default.
    void setTrashReplaced(bool trash);
    bool trashReplaced() const;
    // How the requests made from now on reach the network, side sessions' too; directly by
    // default. A transfer that fails on a direct connection while the environment names a
    // proxy says so in its failureDetail.
    void setProxy(ProxyChoice proxy);
    // The budget of received bytes a second that every request draws from (transfers on
    // every connection, the pages fetched beside); none when null. Shared, so that its owner
    // can change the rate during a transfer.
    void setSpeedLimit(std::shared_ptr<SpeedLimit> limit);
    // Connections to one file at most (1: one connection, as a plain transfer). More join
    // a transfer only where its server offers ranges and they raise the speed.
    void setConnectionLimit(int limit);
    int connectionLimit() const;
    // How and when connections join; tests shorten the waits.
    void setConnectionTuning(const ConnectionTuning& tuning);

    // A session of its own over the setup's connections, for requests made beside the
    // transfers (the next item's page and HEAD), with agent (the design's own when empty)
    // and carrying headers when given; null when none can be opened.
    std::shared_ptr<HttpSession> sideSession(
        const std::string& agent = {}, std::shared_ptr<const RequestHeaders> headers = {});

    // Puts the file that a transfer asked to hold has completed into LocalFile's place.
    // Throws DownloadFailure when it cannot. A held file left undecided is discarded by the
    // next StartDownload.
    void commitLocalFile();
    void discardLocalFile();

    // What the last StartDownload ended with; during a transfer, what it has so far.
    const TransferResult& result() const { return m_result; }
    const std::string& failureDetail() const { return m_result.failureDetail; }
    long statusCode() const { return m_result.statusCode; }
    const std::string& effectiveUrl() const { return m_result.effectiveUrl; }
    qint64 bytesReceived() const { return m_result.bytesReceived; }
    qint64 bytesThisRun() const { return m_result.bytesThisRun; }
    bool bodyHadOwnLength() const { return m_result.bodyHadOwnLength; }
    qint64 bodyLength() const { return m_result.bodyLength; }
    int connectionsUsed() const { return m_result.connectionsUsed; }
    // Of the last information request: its status (0 when no answer arrived), the media
    // type as sent, the exact Content-Length (-1 when none) and whether it offered ranges.
    long informationStatus() const { return m_info.status; }
    const std::string& contentType() const { return m_info.contentType; }
    qint64 announcedLength() const { return m_info.announcedLength; }
    bool rangesOffered() const { return m_info.rangesOffered; }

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
    // The open session carries what the running operation's request asks for.
    void carryRequest();
    const char* agent() const;
    // The head of a GET for Url, whose body is not waited for: what a refused HEAD leaves
    // unknown. Nothing when it does not answer with a status in 2xx.
    std::optional<std::pair<std::string, long>> headOfGet(
        HttpSession& session, const std::function<bool()>& waiter);
    // The facts of a header block and its status.
    void takeFacts(const std::string& block, long status);
    // For a transfer asked to learn of its file from its answer: takes the facts of the head of
    // the answer taken, and the owner's word on it (the local file may change). False when the
    // owner turned the answer down.
    bool describeFromHead(const std::string& block, long status);
    void CloseInternet();
    void pump(int times = 1);
    // StartDownload after its information request: steps from opening the address on,
    // attempt after attempt.
    bool transfer();
    // The transfer ends so: the result says it, and the matching event tells the owner.
    // True for Complete.
    bool endAs(TransferResult::End end, const std::string& error = {});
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
    // Whether the received file has the digest its server sent (Holds when it sent none).
    // computed: the digest taken while the whole file was written, when it was; otherwise the
    // file is read again, and a cancel meanwhile stops that (Stopped). Closes the file; on a
    // mismatch, failureDetail says so.
    enum class DigestCheck { Holds, Differs, Stopped };
    DigestCheck checkDigest(LocalFileWriter& file, const std::optional<QByteArray>& computed = std::nullopt);
    // A failure on a direct connection while the environment names a proxy says so.
    void noteUnusedProxy();
    enum class WaitEnd { Elapsed, Cancelled, Abandoned };
    WaitEnd waitBeforeRetry(std::chrono::milliseconds delay, int retry);
    std::string source() const { return m_request.sourceAddress.empty() ? m_Url : m_request.sourceAddress; }
    // The part of LocalFile that this transfer may continue; nullopt for none.
    std::optional<KeptPart> continuablePart() const;
    // The bytes of the part that a later transfer would not ask for again; 0 without one.
    qint64 heldPartBytes() const;
    PartRecord freshRecord(const RawHeaders& head, std::optional<qint64> ownLength) const;
    void readFacts(const std::string& buffer, long statusCode);
    void applyFallback(long statusCode);
    // The whole file in answer to a request for the rest of the version held: where it is
    // another version than the facts describe, the server replaced the file during this
    // transfer, and the facts become those of the new version (its length above all, which
    // the owner holds the file to).
    void followNewVersion(const RawHeaders& head);
    qint64 progressValue(qint64 counter) const;

    bool bCancel = false;
    // StartDownload is running (its information request included).
    bool m_transferRunning = false;
    std::string m_LocalFile;
    std::string m_Url;
    std::string m_SiteUser;
    std::string m_SitePassword;
    FileInformation m_info;
    // The address the information request's facts belong to.
    std::string m_factsUrl;
    // What the running operation was asked; an operation run inside another (from one of
    // its handlers) gives the outer one's request back when it ends.
    TransferRequest m_request;
    TransferResult m_result;
    std::shared_ptr<TransferSetup> m_setup;
    // The digest of the file being received, as its server sent it.
    std::optional<FileDigest> m_expectedDigest;
    // Shared with a running transfer, so that a request made from one of its
    // event handlers can close the handle without pulling it from under the transfer.
    std::shared_ptr<HttpSession> hInternet;
    bool bInfoRequested = false;
    bool bCloseInternetAfterInfo = false;

    std::unique_ptr<LocalFileWriter> m_heldFile;
    // The held file is the part of LocalFile, whose record goes with it.
    bool m_heldIsPart = false;
    // What the held file's transfer was asked.
    TransferRequest m_heldRequest;
    std::unique_ptr<MessagePump> m_pump;
    bool m_abandonRetry = false;
};
