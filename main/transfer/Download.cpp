#include "transfer/Download.h"

#include "platform/MessagePump.h"
#include "transfer/TransferLog.h"
#include "transfer/files/LocalFileWriter.h"
#include "transfer/files/PartFile.h"
#include "transfer/http/HttpConnectionPool.h"
#include "transfer/http/HttpRequest.h"
#include "transfer/http/HttpSession.h"
#include "transfer/http/RawHeaders.h"
#include "transfer/ranges/SegmentedTransfer.h"
#include "transfer/text/AsciiCase.h"
#include "transfer/text/CutAtNul.h"
#include "transfer/text/SplitUrl.h"

#include <QScopeGuard>
#include <algorithm>
#include <optional>
#include <vector>

namespace {

const char* const agentText = "Mozilla/4.0 (compatible; MSIE 5.0; Windows NT; DigExt)";
// The design's header buffer: the status-code fallback still writes into one of this
// size. The facts are read from the whole header block, whatever its length.
constexpr std::size_t headerBufferSize = 1024;

// A HEAD answered with an error other than "not there": the file may still be served to a GET.
bool headRefused(long status)
{
    return status >= 400 && status != 404 && status != 410;
}

} // namespace

Download::Download(QObject* parent)
    : QObject(parent)
    , m_pump(std::make_unique<MessagePump>())
{
}

Download::~Download() = default;

void Download::setHoldCompletedFile(bool hold)
{
    m_holdCompletedFile = hold;
}

void Download::completeFile(std::unique_ptr<LocalFileWriter>& file, bool isPart)
{
    const auto failure = [&](const char* doing) {
        return DownloadFailure(doing + (" " + m_LocalFile) + ": " + file->errorString().toStdString());
    };
    if (m_holdCompletedFile) {
        if (!file->close())
            throw failure("Cannot write");
        m_heldFile = std::move(file);
        m_heldIsPart = isPart;
        return;
    }
    if (!file->commit(m_trashReplaced))
        throw failure("Cannot replace");
    // The part has the file's name now: only a record beside it may be left over.
    if (isPart)
        partfile::removeRecordFor(m_LocalFile);
}

void Download::commitLocalFile()
{
    if (!m_heldFile)
        throw DownloadFailure("No completed transfer waits for " + m_LocalFile);
    std::unique_ptr<LocalFileWriter> file = std::move(m_heldFile);
    const bool committed = file->commit(m_trashReplaced);
    const std::string why = file->errorString().toStdString();
    // Either way the part is done with: in place, or failed for good.
    file.reset();
    if (m_heldIsPart && committed)
        partfile::removeRecordFor(m_LocalFile);
    else if (m_heldIsPart)
        partfile::removeFor(m_LocalFile);
    if (!committed)
        throw DownloadFailure("Cannot replace " + m_LocalFile + ": " + why);
}

void Download::discardLocalFile()
{
    if (!m_heldFile)
        return;
    m_heldFile.reset();
    // The owner found the answer was not the file. A part that became it is no good; one
    // that an error answer left alone stays for a later transfer, when it can be continued.
    if (m_keepParts && (m_heldIsPart || heldPartBytes() == 0))
        partfile::removeFor(m_LocalFile);
}

void Download::setSizeLimit(qint64 maxBytes, std::string description)
{
    m_sizeLimit = maxBytes;
    m_sizeLimitText = std::move(description);
}

bool Download::FileExists() const
{
    return m_FileExists;
}

const std::string& Download::LastModified() const
{
    return m_LastModified;
}

float Download::FileSize() const
{
    return m_FileSize;
}

void Download::setFileSize(float New_FileSize)
{
    m_FileSize = New_FileSize;
}

const std::string& Download::LocalFile() const
{
    return m_LocalFile;
}

void Download::setLocalFile(const std::string& New_LocalFile)
{
    m_LocalFile = New_LocalFile;
}

const std::string& Download::RemoteFileName() const
{
    return m_RemoteFileName;
}

const std::string& Download::RemoteFileType() const
{
    return m_RemoteFileType;
}

const std::string& Download::Url() const
{
    return m_Url;
}

void Download::setUrl(const std::string& New_Url)
{
    m_Url = New_Url;
}

const std::string& Download::SiteUser() const
{
    return m_SiteUser;
}

void Download::setSiteUser(const std::string& New_SiteUser)
{
    m_SiteUser = New_SiteUser;
}

const std::string& Download::SitePassword() const
{
    return m_SitePassword;
}

void Download::setSitePassword(const std::string& New_SitePassword)
{
    m_SitePassword = New_SitePassword;
}

void Download::setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds stall)
{
    m_connectLimit = connect;
    m_stallLimit = stall;
    if (hInternet)
        hInternet->setLimits(connect, stall);
}

void Download::setLowSpeedLimit(long bytesPerSecond, std::chrono::seconds over)
{
    m_lowSpeedBytes = bytesPerSecond;
    m_lowSpeedTime = over;
    if (hInternet)
        hInternet->setLowSpeed({ bytesPerSecond, over });
}

const char* Download::agent() const
{
    return m_agent.empty() ? agentText : m_agent.c_str();
}

void Download::setAgent(std::string agent)
{
    m_agent = std::move(agent);
    if (hInternet)
        hInternet->setAgent(this->agent());
}

void Download::setReferer(std::string referer)
{
    m_referer = std::move(referer);
    if (hInternet)
        hInternet->setReferer(m_referer);
}

void Download::setProxy(ProxyChoice proxy)
{
    m_proxy = std::move(proxy);
    if (hInternet)
        hInternet->setProxy(m_proxy);
}

void Download::CancelDownload()
{
    bCancel = true;
}

long Download::statusCode() const
{
    return m_statusCode;
}

bool Download::StartDownload()
{
    bCancel = false;
    m_statusCode = 0;
    m_effectiveUrl.clear();
    m_failureDetail.clear();
    m_bytesReceived = 0;
    m_bytesThisRun = 0;
    m_bodyHadOwnLength = false;
    m_bodyLength = -1;
    m_heldFile.reset();
    m_heldIsPart = false;
    const bool outerTransfer = !m_transferRunning;
    m_transferRunning = true;
    const auto endOfTransfer = qScopeGuard([&] {
        if (outerTransfer)
            m_transferRunning = false;
    });
    pump();
    if (!hInternet)
        OpenInternet();
    pump();
    bCloseInternetAfterInfo = false;
    // As designed, the component asks about a file by itself only before its first transfer ever.
    if (!bInfoRequested)
        RequestInformation();
    bCloseInternetAfterInfo = true;
    pump();
    return transfer();
}

void Download::setConnectionLimit(int limit)
{
    m_connectionTuning.limit = std::max(1, limit);
}

void Download::RequestInformation()
{
    bInfoRequested = true;
    // A cancel asked for before this request belongs to an earlier operation; one
    // asked for while the server keeps this request waiting stops it at once.
    if (!m_transferRunning)
        bCancel = false;
    std::string host = m_Url;
    std::string path;
    const bool overTls = startsWithNoCase(host, "https://");
    SplitUrl(host, path);
    pump();
    if (!hInternet)
        OpenInternet();
    pump();

    const std::shared_ptr<HttpSession> session = hInternet;
    m_informationStatus = 0;
    m_abandonRetry = false;
    std::optional<HttpRequest> request;
    for (int retry = 0;; ++retry) {
        request.reset();
        if (session)
            request.emplace(*session);
        if (!request || !request->isValid())
            break;
        pump();
        const bool withUser = !m_SiteUser.empty();
        const HttpRequest::Waiter waiter = [this] {
            m_pump->passNow();
            return bCancel;
        };
        request->setCredentials(withUser ? &m_SiteUser : nullptr, withUser ? &m_SitePassword : nullptr);
        request->head(overTls, host, path, waiter);
        pump();
        std::optional<std::string> block = request->headerBlock();
        long status = request->statusCode();
        // Some servers refuse HEAD (405, 403, 503) and serve the file all the same: the head
        // of a GET tells of it then. Its body is not waited for; the request ends with the head.
        if (block && headRefused(status) && !bCancel) {
            HttpRequest probe(*session);
            probe.setAcceptCompressed(false);
            probe.setCredentials(withUser ? &m_SiteUser : nullptr, withUser ? &m_SitePassword : nullptr);
            if (probe.isValid() && probe.open(m_Url, waiter) == HttpRequest::Outcome::Ok
                && probe.headerBlock() && probe.statusCode() >= 200 && probe.statusCode() < 300) {
                qCInfo(lcTransfer) << "The server refused HEAD with status" << status
                                   << "- its GET describes the file";
                block = probe.headerBlock();
                status = probe.statusCode();
            }
        }
        // An answer that may pass is asked again; the last one asked is the one read.
        const bool mayPass = block ? RetryPolicy::statusMayPass(status) : request->failureMayPass();
        if (mayPass && retry < m_retry.retries() && !bCancel) {
            std::optional<std::chrono::milliseconds> retryAfter;
            if (block) {
                if (const auto after = RawHeaders(*block).fieldValues("Retry-After"); !after.empty())
                    retryAfter = RetryPolicy::parseRetryAfter(after.front());
            }
            if (waitBeforeRetry(m_retry.delayBefore(retry + 1, retryAfter), retry + 1) == WaitEnd::Elapsed)
                continue;
        }
        m_informationStatus = status;
        if (block) {
            // The block, its NUL and blanks after it, as the design's buffer holds them.
            std::string buffer(std::max(headerBufferSize, block->size() + 1), ' ');
            buffer.replace(0, block->size(), *block);
            buffer[block->size()] = '\0';
            readFacts(buffer, status);
        } else {
            pump();
            applyFallback(status);
        }
        break;
    }

    pump();
    request.reset();
    if (bCloseInternetAfterInfo)
        CloseInternet();
}

void Download::setRequestHeaders(std::shared_ptr<const RequestHeaders> headers)
{
    m_requestHeaders = std::move(headers);
    if (hInternet)
        hInternet->setRequestHeaders(m_requestHeaders);
}

std::shared_ptr<HttpSession> Download::sideSession(
    const std::string& agent, std::shared_ptr<const RequestHeaders> headers)
{
    std::shared_ptr<HttpSession> session = HttpSession::open(
        connections(), agent.empty() ? std::string(agentText) : agent, m_connectLimit, m_stallLimit);
    if (session) {
        session->setLowSpeed({ m_lowSpeedBytes, m_lowSpeedTime });
        session->setRequestHeaders(std::move(headers));
        session->setProxy(m_proxy);
    }
    return session;
}

void Download::useInformation(const std::string& url, const std::string& block, long status)
{
    m_Url = url;
    // What a refused HEAD leaves unknown, a GET of this component's own may still tell.
    if (headRefused(status)) {
        RequestInformation();
        return;
    }
    bInfoRequested = true;
    m_informationStatus = status;
    std::string buffer(std::max(headerBufferSize, block.size() + 1), ' ');
    buffer.replace(0, block.size(), block);
    buffer[block.size()] = '\0';
    readFacts(buffer, status);
}

void Download::readFacts(const std::string& buffer, long statusCode)
{
    const RawHeaders headers(buffer);
    m_factsUrl = m_Url;
    m_rangesOffered = false;
    for (const std::string& units : headers.fieldValues("Accept-Ranges"))
        m_rangesOffered = m_rangesOffered || lowered(units).find("bytes") != std::string::npos;
    m_LastModified = headers.valueAfter("last-modified: ").value_or("Not Available");
    pump();

    if (const auto lengths = headers.fieldValues("Content-Length"); RawHeaders::lengthsDisagree(lengths))
        throw DownloadFailure("The answer gives more than one length: " + lengths.front() + " and others");
    m_announcedLength = -1;
    // The length and name of an error answer are its error page's, not the file's.
    const bool errorAnswer = statusCode >= 400;
    if (const auto length = headers.valueAfter("content-length: "); length && !errorAnswer) {
        const auto size = RawHeaders::toSingle(*length);
        if (!size)
            throw DownloadFailure("Content-Length is not a number: \"" + *length + "\"");
        m_FileSize = *size;
        m_announcedLength = RawHeaders::toByteCount(*length).value_or(-1);
    } else {
        m_FileSize = -1;
    }
    pump();

    // The name ends where the next parameter begins; an extended name in UTF-8 comes first.
    m_RemoteFileName = errorAnswer ? std::string()
                                   : RawHeaders::parameterValue(headers.valueAfter("filename=").value_or(""));
    if (const auto extended = headers.valueAfter("filename*="); extended && !errorAnswer) {
        if (auto name = RawHeaders::decodeUtf8ExtendedValue(RawHeaders::parameterValue(*extended)))
            m_RemoteFileName = std::move(*name);
    }
    pump();

    m_contentType = headers.valueAfter("Content-Type: ").value_or("");
    if (const auto type = headers.valueAfter("Content-Type: ")) {
        const auto slash = type->find('/');
        m_RemoteFileType = slash == std::string::npos ? *type : type->substr(slash + 1);
    } else {
        m_RemoteFileType.clear();
    }
    pump();

    // Gone is gone whatever the HTTP version and the reason text say.
    m_FileExists = statusCode != 404 && statusCode != 410;
}

void Download::applyFallback(long statusCode)
{
    std::string buffer(headerBufferSize, ' ');
    if (statusCode > 0) {
        const std::string code = std::to_string(statusCode);
        buffer.replace(0, code.size(), code);
        buffer[code.size()] = '\0';
    }
    m_FileExists = CutAtNul(buffer) == "200";
    m_rangesOffered = false;
    m_LastModified = "Not Available";
    m_FileSize = -1;
    m_announcedLength = -1;
    m_RemoteFileName.clear();
    m_RemoteFileType.clear();
    m_contentType.clear();
}

void Download::OpenInternet()
{
    hInternet = HttpSession::open(connections(), agent(), m_connectLimit, m_stallLimit);
    if (hInternet) {
        hInternet->setLowSpeed({ m_lowSpeedBytes, m_lowSpeedTime });
        hInternet->setReferer(m_referer);
        hInternet->setRequestHeaders(m_requestHeaders);
        hInternet->setProxy(m_proxy);
    }
}

const std::shared_ptr<HttpConnectionPool>& Download::connections()
{
    if (!m_connections) {
        m_connections = HttpConnectionPool::create();
        if (m_connections)
            m_connections->setSpeedLimit(m_speedLimit);
    }
    return m_connections;
}

void Download::setSpeedLimit(std::shared_ptr<SpeedLimit> limit)
{
    m_speedLimit = std::move(limit);
    if (m_connections)
        m_connections->setSpeedLimit(m_speedLimit);
}

void Download::CloseInternet()
{
    hInternet.reset();
}

void Download::pump(int times)
{
    for (int i = 0; i < times; ++i)
        m_pump->pump();
}
