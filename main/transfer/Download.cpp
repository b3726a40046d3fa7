#include "transfer/Download.h"

#include "transfer/AsciiCase.h"
#include "transfer/CutAtNul.h"
#include "transfer/HttpConnectionPool.h"
#include "transfer/HttpRequest.h"
#include "transfer/HttpSession.h"
#include "transfer/LocalFileWriter.h"
#include "transfer/MessagePump.h"
#include "transfer/RawHeaders.h"
#include "transfer/SegmentedTransfer.h"
#include "transfer/SplitUrl.h"

#include <QScopeGuard>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace {

const char* const agentText = "Mozilla/4.0 (compatible; MSIE 5.0; Windows NT; DigExt)";
constexpr std::size_t readSize = 2048;
// The design's header buffer: the status-code fallback still writes into one of this
// size. The facts are read from the whole header block, whatever its length.
constexpr std::size_t headerBufferSize = 1024;

// Two Content-Length values that differ leave the length unknown: one of them lies,
// and a client that picks either can be made to cut or pad the file.
bool lengthsDisagree(const std::vector<std::string>& lengths)
{
    for (const std::string& other : lengths) {
        const auto count = RawHeaders::toByteCount(other);
        if (other != lengths.front() && (!count || count != RawHeaders::toByteCount(lengths.front())))
            return true;
    }
    return false;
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

void Download::commitLocalFile()
{
    if (!m_heldFile)
        throw DownloadFailure("No completed transfer waits for " + m_LocalFile);
    const std::unique_ptr<LocalFileWriter> file = std::move(m_heldFile);
    if (!file->commit())
        throw DownloadFailure("Cannot replace " + file->path() + ": " + file->errorString().toStdString());
}

void Download::discardLocalFile()
{
    m_heldFile.reset();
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
    m_failureDetail.clear();
    m_bytesReceived = 0;
    m_bodyHadOwnLength = false;
    m_bodyLength = -1;
    m_heldFile.reset();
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

bool Download::transfer()
{
    if (!hInternet) {
        m_failureDetail = "no HTTP session could be opened";
        emit DownloadError("Could not find URL");
        return false;
    }
    const std::shared_ptr<HttpSession> session = hInternet;
    m_connectionsUsed = 1;
    // Only a file the server has just described: a page fetched after a video's
    // information request must not be taken for that video.
    if (m_connectionTuning.limit > 1 && !m_acceptCompressed && m_rangesOffered && m_factsUrl == m_Url
        && m_announcedLength > 0)
        return spreadTransfer(session);
    auto url = std::make_unique<HttpRequest>(*session);
    url->setAcceptCompressed(m_acceptCompressed);
    // While the network keeps us waiting, the event loop runs and a cancel
    // takes effect at once rather than after the next piece.
    const HttpRequest::Waiter waiter = [this] {
        m_pump->passNow();
        return bCancel;
    };
    const auto closeHandles = [&] {
        url.reset();
        CloseInternet();
    };
    std::unique_ptr<LocalFileWriter> file;
    const auto fileFailure = [&](const char* doing) {
        return DownloadFailure(doing + (" " + m_LocalFile) + ": " + file->errorString().toStdString());
    };
    // Every end after the local file was opened: all is closed before the owner hears of it.
    // Only a completed transfer reaches LocalFile; any other end leaves it as it was.
    const auto closeAll = [&] {
        closeHandles();
        file->discard();
    };

    switch (url->open(m_Url, waiter)) {
    case HttpRequest::Outcome::Ok:
        m_statusCode = url->statusCode();
        break;
    case HttpRequest::Outcome::Failed:
        m_failureDetail = url->failureText();
        url.reset();
        emit DownloadError("Could not find URL");
        return false;
    case HttpRequest::Outcome::Interrupted:
        closeHandles();
        m_failureDetail = "cancelled";
        emit DownloadCancelled(0);
        return false;
    }

    std::optional<qint64> ownLength;
    if (const std::optional<std::string>& block = url->headerBlock()) {
        const RawHeaders head(*block);
        const auto lengths = head.fieldValues("Content-Length");
        if (lengthsDisagree(lengths)) {
            closeHandles();
            m_failureDetail = "a malformed answer (two different lengths)";
            emit DownloadError("Could not read URL");
            return false;
        }
        if (!lengths.empty())
            ownLength = RawHeaders::toByteCount(lengths.front());
        bool chunked = false;
        for (const std::string& coding : head.fieldValues("Transfer-Encoding"))
            chunked = chunked || lowered(coding).find("chunked") != std::string::npos;
        m_bodyHadOwnLength = !lengths.empty() || chunked;
        m_bodyLength = ownLength.value_or(-1);
    }
    const auto overLimit = [this](qint64 bytes) { return m_sizeLimit > 0 && bytes > m_sizeLimit; };

    try {
        pump();
        file = std::make_unique<LocalFileWriter>(m_LocalFile);
        if (!file->open())
            throw fileFailure("Cannot open");

        // An answer that says in advance that it will pass the limit is not read at all.
        if (ownLength && overLimit(*ownLength)) {
            closeAll();
            m_failureDetail = m_sizeLimitText;
            emit DownloadError(m_sizeLimitText);
            return false;
        }

        // 64 bits: videos over 2 GiB are common.
        qint64 counter = 0;
        for (;;) {
            // The design's count of event passes around each read; MessagePump makes most of them cheap.
            pump(5);
            const HttpRequest::Read piece = url->read(readSize, waiter);
            pump(16);
            if (piece.outcome == HttpRequest::Outcome::Failed) {
                pump();
                m_failureDetail = url->failureText();
                closeAll();
                emit DownloadError("Could not read URL");
                return false;
            }
            if (piece.outcome == HttpRequest::Outcome::Interrupted) {
                pump();
                m_failureDetail = "cancelled";
                closeAll();
                emit DownloadCancelled(counter);
                return false;
            }
            pump();
            counter += qint64(piece.data.size());
            m_bytesReceived = counter;
            if (overLimit(counter)) {
                closeAll();
                m_failureDetail = m_sizeLimitText;
                emit DownloadError(m_sizeLimitText);
                return false;
            }
            pump();
            const bool last = piece.data.empty();
            if (!last) {
                if (!file->append(piece.data))
                    throw fileFailure("Cannot write");
                pump();
            }
            emit DownloadProgress(progressValue(counter));
            pump();
            if (bCancel) {
                pump();
                m_failureDetail = "cancelled";
                closeAll();
                emit DownloadCancelled(counter);
                return false;
            }
            pump();
            if (last) {
                closeHandles();
                if (m_holdCompletedFile) {
                    if (!file->close())
                        throw fileFailure("Cannot write");
                    m_heldFile = std::move(file);
                } else if (!file->commit()) {
                    throw fileFailure("Cannot replace");
                }
                emit DownloadComplete();
                return true;
            }
        }
    } catch (...) {
        closeHandles();
        throw;
    }
}

bool Download::spreadTransfer(const std::shared_ptr<HttpSession>& session)
{
    std::unique_ptr<LocalFileWriter> file;
    const auto fileFailure = [&](const char* doing) {
        return DownloadFailure(doing + (" " + m_LocalFile) + ": " + file->errorString().toStdString());
    };
    const auto overLimit = [this](qint64 bytes) { return m_sizeLimit > 0 && bytes > m_sizeLimit; };
    // Set when the answer is turned down; told once every connection is closed.
    std::string rejection;
    bool tooLarge = false;
    qint64 seen = -1;

    SegmentedTransfer::Hooks hooks;
    hooks.firstHead = [&](const std::string& block, long status) {
        m_statusCode = status;
        const RawHeaders head(block);
        const auto lengths = head.fieldValues("Content-Length");
        if (lengthsDisagree(lengths)) {
            rejection = "Could not read URL";
            m_failureDetail = "a malformed answer (two different lengths)";
            return false;
        }
        bool chunked = false;
        for (const std::string& coding : head.fieldValues("Transfer-Encoding"))
            chunked = chunked || lowered(coding).find("chunked") != std::string::npos;
        m_bodyHadOwnLength = !lengths.empty() || chunked;
        pump();
        file = std::make_unique<LocalFileWriter>(m_LocalFile);
        if (!file->open())
            throw fileFailure("Cannot open");
        if (!lengths.empty()) {
            if (const auto length = RawHeaders::toByteCount(lengths.front()); length && overLimit(*length)) {
                rejection = m_sizeLimitText;
                m_failureDetail = m_sizeLimitText;
                return false;
            }
        }
        return true;
    };
    hooks.write = [&](qint64 offset, std::string_view bytes) { return file && file->writeAt(offset, bytes); };
    hooks.progress = [&](qint64 received) {
        m_bytesReceived = received;
        tooLarge = overLimit(received);
        if (!tooLarge)
            emit DownloadProgress(progressValue(received));
    };
    hooks.pass = [&] {
        // While nothing arrives the loop runs at once; while bytes flow, now and then.
        if (m_bytesReceived == seen)
            m_pump->passNow();
        else
            m_pump->pump();
        seen = m_bytesReceived;
        return bCancel || tooLarge;
    };

    SegmentedTransfer spread(*session, m_Url, m_announcedLength, m_connectionTuning, session->stallLimit(),
        std::move(hooks));
    SegmentedTransfer::End end;
    try {
        end = spread.run();
    } catch (...) {
        CloseInternet();
        throw;
    }
    m_connectionsUsed = std::max(1, spread.peakConnections());
    m_bytesReceived = spread.received();
    if (m_statusCode == 0)
        m_statusCode = spread.statusCode();
    CloseInternet();
    const auto discard = [&] {
        if (file)
            file->discard();
    };

    switch (end) {
    case SegmentedTransfer::End::Complete:
        // As a plain transfer ends: the last value once more, for the empty read.
        emit DownloadProgress(progressValue(m_bytesReceived));
        pump();
        if (bCancel) {
            discard();
            m_failureDetail = "cancelled";
            emit DownloadCancelled(m_bytesReceived);
            return false;
        }
        if (!file) {
            file = std::make_unique<LocalFileWriter>(m_LocalFile);
            if (!file->open())
                throw fileFailure("Cannot open");
        }
        if (m_holdCompletedFile) {
            if (!file->close())
                throw fileFailure("Cannot write");
            m_heldFile = std::move(file);
        } else if (!file->commit()) {
            throw fileFailure("Cannot replace");
        }
        emit DownloadComplete();
        return true;
    case SegmentedTransfer::End::NotFound:
        discard();
        m_failureDetail = spread.failure();
        emit DownloadError("Could not find URL");
        return false;
    case SegmentedTransfer::End::ReadFailed:
        discard();
        m_failureDetail = spread.failure();
        emit DownloadError("Could not read URL");
        return false;
    case SegmentedTransfer::End::WriteFailed: {
        const DownloadFailure failure = fileFailure("Cannot write");
        discard();
        throw failure;
    }
    case SegmentedTransfer::End::Rejected:
        discard();
        emit DownloadError(rejection);
        return false;
    case SegmentedTransfer::End::Cancelled:
        discard();
        m_failureDetail = tooLarge ? m_sizeLimitText : std::string("cancelled");
        if (tooLarge)
            emit DownloadError(m_sizeLimitText);
        else
            emit DownloadCancelled(m_bytesReceived);
        return false;
    }
    return false;
}

qint64 Download::progressValue(qint64 counter) const
{
    if (!(m_FileSize > 0))
        return counter;
    const double percent = std::nearbyint(double(counter) / double(m_FileSize) * 100.0);
    // A size of a small fraction of a byte, from a strange header or the owner, must not overflow.
    constexpr double beyondRange = 0x1p63;
    return percent < beyondRange ? qint64(percent) : std::numeric_limits<qint64>::max();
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
    std::optional<HttpRequest> request;
    if (session)
        request.emplace(*session);
    if (request && request->isValid()) {
        pump();
        const bool withUser = !m_SiteUser.empty();
        request->head(overTls, host, path, withUser ? &m_SiteUser : nullptr,
            withUser ? &m_SitePassword : nullptr, [this] {
                m_pump->passNow();
                return bCancel;
            });
        pump();
        const std::optional<std::string>& block = request->headerBlock();
        m_informationStatus = request->statusCode();
        if (block) {
            // The block, its NUL and blanks after it, as the design's buffer holds them.
            std::string buffer(std::max(headerBufferSize, block->size() + 1), ' ');
            buffer.replace(0, block->size(), *block);
            buffer[block->size()] = '\0';
            readFacts(buffer, request->statusCode());
        } else {
            pump();
            applyFallback(request->statusCode());
        }
    }

    pump();
    request.reset();
    if (bCloseInternetAfterInfo)
        CloseInternet();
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

    if (const auto lengths = headers.fieldValues("Content-Length"); lengthsDisagree(lengths))
        throw DownloadFailure("The answer gives more than one length: " + lengths.front() + " and others");
    m_announcedLength = -1;
    if (const auto length = headers.valueAfter("content-length: ")) {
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
    m_RemoteFileName = RawHeaders::parameterValue(headers.valueAfter("filename=").value_or(""));
    if (const auto extended = headers.valueAfter("filename*=")) {
        if (auto name = RawHeaders::decodeUtf8ExtendedValue(RawHeaders::parameterValue(*extended)))
            m_RemoteFileName = std::move(*name);
    }
    pump();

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
}

void Download::OpenInternet()
{
    if (!m_connections)
        m_connections = HttpConnectionPool::create();
    hInternet = HttpSession::open(m_connections, agentText, m_connectLimit, m_stallLimit);
    if (hInternet)
        hInternet->setLowSpeed({ m_lowSpeedBytes, m_lowSpeedTime });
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
