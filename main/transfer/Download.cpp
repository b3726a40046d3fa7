#include "transfer/Download.h"

#include "platform/MessagePump.h"
#include "transfer/TransferLog.h"
#include "transfer/files/LocalFileWriter.h"
#include "transfer/files/PartFile.h"
#include "transfer/http/HttpConnectionPool.h"
#include "transfer/http/HttpRequest.h"
#include "transfer/http/HttpSession.h"
#include "transfer/http/RawHeaders.h"
#include "transfer/ranges/RangeAnswer.h"
#include "transfer/ranges/SegmentedTransfer.h"
#include "transfer/text/AsciiCase.h"
#include "transfer/text/CutAtNul.h"
#include "transfer/text/SplitUrl.h"

#include <QScopeGuard>
#include <algorithm>
#include <optional>
#include <utility>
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

// slot holds value until the guard goes, then what it held before: the request of an
// operation run inside another (from one of its handlers) gives the outer one's back.
template <typename T> [[nodiscard]] auto holdUntilEnd(T& slot, T value)
{
    return qScopeGuard(
        [&slot, outer = std::exchange(slot, std::move(value))]() mutable { slot = std::move(outer); });
}

} // namespace

Download::Download(QObject* parent)
    : Download(std::make_shared<TransferSetup>(), parent)
{
}

Download::Download(std::shared_ptr<TransferSetup> setup, QObject* parent)
    : QObject(parent)
    , m_setup(std::move(setup))
    , m_pump(std::make_unique<MessagePump>())
{
}

Download::~Download() = default;

void Download::completeFile(std::unique_ptr<LocalFileWriter>& file, bool isPart)
{
    const auto failure = [&](const char* doing) {
        return DownloadFailure(doing + (" " + m_LocalFile) + ": " + file->errorString().toStdString());
    };
    if (m_request.holdCompletedFile) {
        if (!file->close())
            throw failure("Cannot write");
        m_heldFile = std::move(file);
        m_heldIsPart = isPart;
        m_heldRequest = m_request;
        return;
    }
    if (!file->commit(m_setup->trashReplaced && !m_request.programsOwnFile))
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
    const bool committed = file->commit(m_setup->trashReplaced && !m_heldRequest.programsOwnFile);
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
    const auto restore = holdUntilEnd(m_request, m_heldRequest);
    if (m_request.keepParts && (m_heldIsPart || heldPartBytes() == 0))
        partfile::removeFor(m_LocalFile);
}

bool Download::FileExists() const
{
    return m_info.exists;
}

const std::string& Download::LastModified() const
{
    return m_info.lastModified;
}

float Download::FileSize() const
{
    return m_info.fileSize;
}

void Download::setFileSize(float New_FileSize)
{
    m_info.fileSize = New_FileSize;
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
    return m_info.remoteFileName;
}

const std::string& Download::RemoteFileType() const
{
    return m_info.remoteFileType;
}

const std::string& Download::Url() const
{
    return m_Url;
}

void Download::setUrl(const std::string& New_Url)
{
    // The facts already read are not cleared; m_factsUrl still tells which address they belong to.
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
    m_setup->connectLimit = connect;
    m_setup->stallLimit = stall;
    if (hInternet)
        hInternet->setLimits(connect, stall);
}

void Download::setLowSpeedLimit(long bytesPerSecond, std::chrono::seconds over)
{
    m_setup->lowSpeedBytes = bytesPerSecond;
    m_setup->lowSpeedTime = over;
    if (hInternet)
        hInternet->setLowSpeed({ bytesPerSecond, over });
}

void Download::setRetryPolicy(RetryPolicy policy)
{
    m_setup->retry = std::move(policy);
}

const RetryPolicy& Download::retryPolicy() const
{
    return m_setup->retry;
}

void Download::setTrashReplaced(bool trash)
{
    m_setup->trashReplaced = trash;
}

bool Download::trashReplaced() const
{
    return m_setup->trashReplaced;
}

void Download::setProxy(ProxyChoice proxy)
{
    m_setup->proxy = std::move(proxy);
    if (hInternet)
        hInternet->setProxy(m_setup->proxy);
}

void Download::setSpeedLimit(std::shared_ptr<SpeedLimit> limit)
{
    m_setup->setSpeedLimit(std::move(limit));
}

void Download::setConnectionLimit(int limit)
{
    m_setup->connectionTuning.limit = std::max(1, limit);
}

int Download::connectionLimit() const
{
    return m_setup->connectionTuning.limit;
}

void Download::setConnectionTuning(const ConnectionTuning& tuning)
{
    m_setup->connectionTuning = tuning;
}

const char* Download::agent() const
{
    return m_request.agent.empty() ? agentText : m_request.agent.c_str();
}

void Download::CancelDownload()
{
    // Only sets a flag, so the stop comes when running code next looks at it, such as the callback
    // of the HEAD request.
    bCancel = true;
}

bool Download::StartDownload()
{
    return StartDownload(TransferRequest::of(m_Url, m_LocalFile)).completed();
}

TransferResult Download::StartDownload(const TransferRequest& request)
{
    const auto restore = holdUntilEnd(m_request, request);
    m_Url = request.url;
    m_LocalFile = request.localFile;
    bCancel = false;
    m_result = TransferResult();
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
    carryRequest();
    pump();
    bCloseInternetAfterInfo = false;
    // As designed, the component asks about a file by itself only before its first transfer
    // ever; a transfer that learns of its file from its answer's head asks nothing before.
    if (!bInfoRequested && !request.describeByHead)
        RequestInformation(request);
    bCloseInternetAfterInfo = true;
    pump();
    transfer();
    return m_result;
}

void Download::RequestInformation()
{
    RequestInformation(TransferRequest::of(m_Url));
}

FileInformation Download::RequestInformation(const TransferRequest& request)
{
    const auto restore = holdUntilEnd(m_request, request);
    m_Url = request.url;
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
    carryRequest();
    pump();

    const std::shared_ptr<HttpSession> session = hInternet;
    m_info.status = 0;
    m_abandonRetry = false;
    const HttpRequest::Waiter waiter = [this] {
        m_pump->passNow();
        return bCancel;
    };
    std::optional<HttpRequest> head;
    for (int retry = 0;; ++retry) {
        head.reset();
        if (session)
            head.emplace(*session);
        if (!head || !head->isValid())
            break;
        pump();
        const bool withUser = !m_SiteUser.empty();
        head->setCredentials(withUser ? &m_SiteUser : nullptr, withUser ? &m_SitePassword : nullptr);
        head->head(overTls, host, path, waiter);
        pump();
        std::optional<std::string> block = head->headerBlock();
        long status = head->statusCode();
        // Some servers refuse HEAD (405, 403, 503) and serve the file all the same.
        if (block && headRefused(status) && !bCancel) {
            if (auto got = headOfGet(*session, waiter)) {
                block = std::move(got->first);
                status = got->second;
            }
        }
        // An answer that may pass is asked again; the last one asked is the one read.
        const bool mayPass = block ? RetryPolicy::statusMayPass(status) : head->failureMayPass();
        if (mayPass && retry < m_setup->retry.retries() && !bCancel) {
            std::optional<std::chrono::milliseconds> retryAfter;
            if (block) {
                if (const auto after = RawHeaders(*block).fieldValues("Retry-After"); !after.empty())
                    retryAfter = RetryPolicy::parseRetryAfter(after.front());
            }
            if (waitBeforeRetry(m_setup->retry.delayBefore(retry + 1, retryAfter), retry + 1)
                == WaitEnd::Elapsed)
                continue;
        }
        if (block) {
            takeFacts(*block, status);
        } else {
            pump();
            m_info.status = status;
            applyFallback(status);
        }
        break;
    }

    pump();
    head.reset();
    if (bCloseInternetAfterInfo)
        CloseInternet();
    return m_info;
}

std::optional<std::pair<std::string, long>> Download::headOfGet(
    HttpSession& session, const HttpRequest::Waiter& waiter)
{
    // Its body is not waited for: the request ends with the head.
    HttpRequest probe(session);
    probe.setAcceptCompressed(false);
    probe.setMayEndEarly();
    const bool withUser = !m_SiteUser.empty();
    probe.setCredentials(withUser ? &m_SiteUser : nullptr, withUser ? &m_SitePassword : nullptr);
    if (!probe.isValid() || probe.open(m_Url, waiter) != HttpRequest::Outcome::Ok || !probe.headerBlock()
        || probe.statusCode() < 200 || probe.statusCode() >= 300)
        return std::nullopt;
    qCInfo(lcTransfer) << "The server refused HEAD - its GET describes the file";
    return std::make_pair(*probe.headerBlock(), probe.statusCode());
}

void Download::carryRequest()
{
    if (!hInternet)
        return;
    hInternet->setAgent(agent());
    hInternet->setReferer(m_request.referer);
    hInternet->setRequestHeaders(m_request.headers);
}

std::shared_ptr<HttpSession> Download::sideSession(
    const std::string& agent, std::shared_ptr<const RequestHeaders> headers)
{
    std::shared_ptr<HttpSession> session = HttpSession::open(m_setup->connections(),
        agent.empty() ? std::string(agentText) : agent, m_setup->connectLimit, m_setup->stallLimit);
    if (session) {
        session->setLowSpeed({ m_setup->lowSpeedBytes, m_setup->lowSpeedTime });
        session->setRequestHeaders(std::move(headers));
        session->setProxy(m_setup->proxy);
    }
    return session;
}

FileInformation Download::useInformation(
    const TransferRequest& request, const std::string& block, long status)
{
    const auto restore = holdUntilEnd(m_request, request);
    m_Url = request.url;
    bInfoRequested = true;
    std::optional<std::pair<std::string, long>> got;
    if (headRefused(status)) {
        // What a refused HEAD leaves unknown, the head of a GET of this component's own may
        // still tell; the HEAD itself is not asked again.
        if (!m_transferRunning)
            bCancel = false;
        if (!hInternet)
            OpenInternet();
        carryRequest();
        const HttpRequest::Waiter waiter = [this] {
            m_pump->passNow();
            return bCancel;
        };
        if (const std::shared_ptr<HttpSession> session = hInternet)
            got = headOfGet(*session, waiter);
        if (bCloseInternetAfterInfo)
            CloseInternet();
    }
    if (got)
        takeFacts(got->first, got->second);
    else
        takeFacts(block, status);
    return m_info;
}

FileInformation Download::useAnswerHead(const TransferRequest& request, const std::string& block, long status)
{
    m_Url = request.url;
    bInfoRequested = true;
    takeFacts(block, status);
    return m_info;
}

bool Download::describeFromHead(const std::string& block, long status)
{
    // Once: the answers of later attempts are judged by these facts.
    const TransferRequest::HeadDescription describe = std::exchange(m_request.describeByHead, nullptr);
    bInfoRequested = true;
    takeFacts(block, status);
    const std::optional<std::string> local = describe(m_info);
    if (!local)
        return false;
    if (!local->empty())
        m_LocalFile = *local;
    return true;
}

void Download::takeFacts(const std::string& block, long status)
{
    m_info.status = status;
    // The block, its NUL and blanks after it, as the design's buffer holds them.
    std::string buffer(std::max(headerBufferSize, block.size() + 1), ' ');
    buffer.replace(0, block.size(), block);
    buffer[block.size()] = '\0';
    readFacts(buffer, status);
}

void Download::readFacts(const std::string& buffer, long statusCode)
{
    const RawHeaders headers(buffer);
    m_factsUrl = m_Url;
    m_info.rangesOffered = false;
    for (const std::string& units : headers.fieldValues("Accept-Ranges"))
        m_info.rangesOffered = m_info.rangesOffered || lowered(units).find("bytes") != std::string::npos;
    m_info.lastModified = headers.valueAfter("last-modified: ").value_or("Not Available");
    m_info.validator = statusCode >= 400 ? std::string() : rangeanswer::validatorOf(headers);
    pump();

    if (const auto lengths = headers.fieldValues("Content-Length"); RawHeaders::lengthsDisagree(lengths))
        throw DownloadFailure("The answer gives more than one length: " + lengths.front() + " and others");
    m_info.announcedLength = -1;
    // The length and name of an error answer are its error page's, not the file's.
    const bool errorAnswer = statusCode >= 400;
    if (const auto length = headers.valueAfter("content-length: "); length && !errorAnswer) {
        const auto size = RawHeaders::toSingle(*length);
        if (!size)
            throw DownloadFailure("Content-Length is not a number: \"" + *length + "\"");
        m_info.fileSize = *size;
        m_info.announcedLength = RawHeaders::toByteCount(*length).value_or(-1);
    } else {
        m_info.fileSize = -1;
    }
    pump();

    // The name ends where the next parameter begins; an extended name in UTF-8 comes first.
    m_info.remoteFileName = errorAnswer
        ? std::string()
        : RawHeaders::parameterValue(headers.valueAfter("filename=").value_or(""));
    if (const auto extended = headers.valueAfter("filename*="); extended && !errorAnswer) {
        if (auto name = RawHeaders::decodeUtf8ExtendedValue(RawHeaders::parameterValue(*extended)))
            m_info.remoteFileName = std::move(*name);
    }
    pump();

    m_info.contentType = headers.valueAfter("Content-Type: ").value_or("");
    if (const auto type = headers.valueAfter("Content-Type: ")) {
        const auto slash = type->find('/');
        m_info.remoteFileType = slash == std::string::npos ? *type : type->substr(slash + 1);
    } else {
        m_info.remoteFileType.clear();
    }
    pump();

    // Gone is gone whatever the HTTP version and the reason text say.
    m_info.exists = statusCode != 404 && statusCode != 410;
}

void Download::applyFallback(long statusCode)
{
    std::string buffer(headerBufferSize, ' ');
    if (statusCode > 0) {
        const std::string code = std::to_string(statusCode);
        buffer.replace(0, code.size(), code);
        buffer[code.size()] = '\0';
    }
    m_info.exists = CutAtNul(buffer) == "200";
    m_info.rangesOffered = false;
    m_info.lastModified = "Not Available";
    m_info.validator.clear();
    m_info.fileSize = -1;
    m_info.announcedLength = -1;
    m_info.remoteFileName.clear();
    m_info.remoteFileType.clear();
    m_info.contentType.clear();
}

void Download::followNewVersion(const RawHeaders& head)
{
    const std::string validator = rangeanswer::validatorOf(head);
    if (m_factsUrl != m_Url || m_info.validator.empty() || validator.empty() || validator == m_info.validator)
        return;
    // The same kind of file, as stored, of one length: anything else is no new version of it.
    const auto lengths = head.fieldValues("Content-Length");
    const std::optional<qint64> length
        = lengths.size() == 1 ? RawHeaders::toByteCount(lengths.front()) : std::nullopt;
    if (!length || rangeanswer::isEncoded(head) || head.firstValue("Content-Type") != m_info.contentType)
        return;
    qCInfo(lcTransfer) << "the server replaced" << m_Url.c_str() << "by another version of" << *length
                       << "bytes";
    m_info.validator = validator;
    m_info.announcedLength = *length;
    m_info.fileSize = float(*length);
    const std::string modified = head.firstValue("Last-Modified");
    m_info.lastModified = modified.empty() ? "Not Available" : modified;
}

void Download::OpenInternet()
{
    hInternet
        = HttpSession::open(m_setup->connections(), agent(), m_setup->connectLimit, m_setup->stallLimit);
    if (hInternet) {
        hInternet->setLowSpeed({ m_setup->lowSpeedBytes, m_setup->lowSpeedTime });
        hInternet->setProxy(m_setup->proxy);
    }
}

void Download::CloseInternet()
{
    // Drops this reference only; a request that holds its own copy keeps the session until it
    // ends.
    hInternet.reset();
}

void Download::pump(int times)
{
    // Handlers may run in each round, so callers must not rely on members staying unchanged across
    // a call.
    for (int i = 0; i < times; ++i)
        m_pump->pump();
}
