#include "queue/QueueRunner.h"

#include "format/FormatSize.h"
#include "platform/Connectivity.h"
#include "platform/MessagePump.h"
#include "queue/DownloadList.h"
#include "queue/FileNameRule.h"
#include "queue/ItemStatus.h"
#include "queue/ItemTexts.h"
#include "queue/ProgressTexts.h"
#include "queue/QueueLog.h"
#include "queue/QueueScreen.h"
#include "queue/TransferVerdict.h"
#include "resolve/LinkResolver.h"
#include "settings/DownloadFolderSetting.h"
#include "streams/StreamDownload.h"
#include "transfer/Download.h"
#include "transfer/files/PartFile.h"
#include "transfer/http/HttpSession.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>
#include <exception>
#include <utility>

namespace {

// What an unfinished download of path left: the part of a file, or a stream's pieces.
void removeKeptBytes(const std::string& path)
{
    partfile::removeFor(path);
    StreamDownload::removeKept(path);
}

using itemtexts::Cancelled;
using itemtexts::Complete;
using itemtexts::Error;

const std::string NoVideoMessage = "Video may be inappropriate and can not be downloaded";

// Called inside a catch block: what the run passes over is still written down.
void logPassedOver(const char* where)
{
    try {
        throw;
    } catch (const std::exception& failure) {
        qCWarning(lcQueue) << where << "failed:" << failure.what();
    } catch (...) {
        qCWarning(lcQueue) << where << "failed";
    }
}

} // namespace

QueueRunner::QueueRunner(DownloadList& list, Download& download, LinkResolver& resolver, QueueScreen& screen,
    ConnectivityCheck isConnected, QObject* parent)
    : QObject(parent)
    , m_list(list)
    , m_download(download)
    , m_resolver(resolver)
    , m_screen(screen)
    , m_isConnected(isConnected ? std::move(isConnected) : ConnectivityCheck(&platform::IsConnected))
    , m_anySiteResolver(resolver, download)
    , m_handOff(
          download, resolver, [this](const std::string& address) { return m_requestHeaders.of(address); })
    , m_item(list, download)
{
    m_tmrDownload.setSingleShot(true);
    m_tmrDownload.setInterval(200);
    connect(&m_tmrDownload, &QTimer::timeout, this, &QueueRunner::onTmrDownloadTick);
    Download& pages = m_resolver.pageFetcher();
    connect(&pages, &Download::DownloadComplete, this, &QueueRunner::onPageComplete);
    connect(&pages, &Download::DownloadProgress, this, &QueueRunner::onPageProgress);
    connect(&pages, &Download::DownloadRetrying, this,
        [this, &pages](qint64 secondsLeft, int retry, int retries) {
            onDownloadRetrying(pages, secondsLeft, retry, retries);
        });
    connect(&m_download, &Download::DownloadProgress, this, &QueueRunner::onDownloadProgress);
    connect(
        &m_download, &Download::DownloadRetrying, this, [this](qint64 secondsLeft, int retry, int retries) {
            onDownloadRetrying(m_download, secondsLeft, retry, retries);
        });
}

bool QueueRunner::IsConnected() const
{
    return m_isConnected();
}

std::string QueueRunner::DownloadFolder() const
{
    return m_downloadFolder ? m_downloadFolder->path().toStdString() : std::string();
}

std::string QueueRunner::localPath(const std::string& fileName) const
{
    return DownloadFolder() + "/" + fileName;
}

void QueueRunner::setRunState(RunState state)
{
    m_runState = state;
    m_screen.showRunState(state);
}

void QueueRunner::ToggleDownloading()
{
    try {
        if (m_list.IsListEmpty()) {
            m_screen.showStartRefused();
            m_screen.warn("Please add video URL's first.", "Empty List", QueueScreen::Icon::Warning);
            return;
        }
        if (m_runState == RunState::Running) {
            if (!m_screen.confirm("Are you sure that you want to cancel downloading?"))
                return;
            m_cancelRequested = true;
            // A transfer that waits on a silent server stops now, not at its next piece.
            if (m_downloading)
                cancelTransfers();
            // The run stops at its next look at the request.
            setRunState(m_downloading ? RunState::Cancelling : RunState::Idle);
            return;
        }
        // A cancelled run still winding down is never joined by a second one.
        if (m_downloading)
            return;
        if (!IsConnected()) {
            m_screen.warn("You are not connected to the internet, Please connect first then try again", "",
                QueueScreen::Icon::Warning);
            return;
        }
        setRunState(RunState::Running);
        StartDownloading();
        if (!m_cancelRequested)
            setRunState(RunState::Idle);
    } catch (...) {
        // The toggle ends where it failed.
        logPassedOver("The start/stop toggle");
    }
}

bool QueueRunner::goRoundAgain(int& i, int& bound)
{
    if (m_cancelRequested || !std::exchange(m_takeAgain, false) || m_list.IsListEmpty())
        return false;
    i = 0;
    bound = m_list.upperBound();
    return true;
}

void QueueRunner::takeAgain()
{
    if (m_downloading)
        m_takeAgain = true;
    else if (m_runState == RunState::Idle)
        m_tmrDownload.start();
}

std::string QueueRunner::videoAddress(const std::string& address) const
{
    const auto found = m_videoAddresses.find(address);
    return found == m_videoAddresses.end() ? std::string() : found->second;
}

void QueueRunner::abandonRun()
{
    if (!m_downloading)
        return;
    m_cancelRequested = true;
    cancelTransfers();
}

void QueueRunner::cancelTransfers()
{
    m_resolver.pageFetcher().CancelDownload();
    m_item.download.CancelDownload();
}

void QueueRunner::itemRemoved(const DownloadItem& item)
{
    const std::string part = localPath(item.FileName);
    if (m_downloading && m_item.current.following()) {
        const int position = m_item.current.locate();
        if (position >= 0 && m_list.at(position).Video_URL == item.Video_URL) {
            m_item.droppedPart = part;
            cancelTransfers();
            return;
        }
    }
    removeKeptBytes(part);
}

bool QueueRunner::holdsUnfinishedDownload(const DownloadItem& item) const
{
    // The running transfer's bytes may still wait in its writer's buffer.
    if (m_item.transferring && m_item.download.bytesReceived() > 0 && m_item.current.following()
        && m_list.count() > m_item.current.position()
        && m_list.at(m_item.current.position()).Video_URL == item.Video_URL)
        return true;
    return partfile::partSize(localPath(item.FileName)).value_or(0) > 0
        || StreamDownload::keptFor(localPath(item.FileName));
}

void QueueRunner::removeDroppedPart()
{
    if (m_item.droppedPart.empty())
        return;
    removeKeptBytes(m_item.droppedPart);
    m_item.droppedPart.clear();
}

void QueueRunner::StartDownloading()
{
    if (m_downloadFolder)
        m_downloadFolder->make();

    m_cancelRequested = false;
    m_takeAgain = false;
    m_downloading = true;
    m_meter.startRun();
    emit runStarted();
    // Whatever happens below, the run ends with Downloading clear.
    const auto ended = qScopeGuard([this] {
        removeDroppedPart();
        m_handOff.drop();
        m_item.current.stop();
        m_screen.showCurrentItem(ItemId::None);
        m_downloading = false;
        // A cancelled run has wound down; the toggle showed the cancel already.
        if (m_runState == RunState::Cancelling)
            setRunState(RunState::Idle);
        m_screen.showRunSummary(runSummary());
        emit runEnded();
    });

    int bound = m_list.upperBound();
    int i = 0;
    // After a transfer the run may go on past the bound, to items added meanwhile.
    bool pastBound = false;
    while (((pastBound || i <= bound) && i < m_list.count()) || goRoundAgain(i, bound)) {
        pastBound = false;
        if (m_list.at(i).state.isFinished()) {
            ++i;
            continue;
        }
        m_item.begin(i);
        m_meter.startItem();
        m_screen.showCurrentItem(m_item.current.id());
        showProgress();

        std::string link;
        try {
            link = ProcessItem(m_item.current.position());
        } catch (const std::exception& failure) {
            // The page could not be kept, or the server's answer could not be read.
            if (currentItem()) {
                explainFailure(failure.what());
                finishCurrent(Error);
            }
            link = "-1";
        }
        // A page fetch that the cancel stopped has left "ERROR", which the item must not show.
        if (m_cancelRequested) {
            endCurrentCancelled();
            break;
        }

        const DownloadItem* item = currentItem();
        if (item && item->state.phase != ItemPhase::Failed)
            m_videoAddresses.insert_or_assign(item->Video_URL, link);
        const bool transferred = item && item->state.phase != ItemPhase::Failed
            && (m_item.stream ? transferStream(link) : transferCurrent(link));
        // The transfer has let go of the part of an item that the user removed meanwhile.
        removeDroppedPart();
        if (m_cancelRequested) {
            endCurrentCancelled();
            break;
        }
        i = m_item.current.positionAfter();
        if (transferred && i - 1 < m_list.upperBound())
            pastBound = true;
    }
}

std::optional<std::string> QueueRunner::currentTarget(bool& gone)
{
    gone = false;
    const DownloadItem* item = currentItem();
    // A file that this run finished for another item is never replaced by this one.
    if (std::string name = nameFreeOfOtherItems(item->FileName, item->Video_URL); name != item->FileName) {
        m_item.current.setFileName(std::move(name));
        item = currentItem();
        if (!item) {
            gone = true;
            return std::nullopt;
        }
    }
    // A name given in the list (typed, or read back from the kept list) names a file in the
    // download folder, or nothing is written.
    if (!filenamerule::namesAFileInItsFolder(item->FileName)) {
        explainFailure("The file name \"" + item->FileName + "\" names no file in the download folder");
        finishCurrent(Error);
        return std::nullopt;
    }
    return localPath(item->FileName);
}

bool QueueRunner::transferCurrent(const std::string& link)
{
    bool gone = false;
    const std::optional<std::string> target = currentTarget(gone);
    if (!target)
        return !gone;
    const DownloadItem* item = currentItem();
    const std::string path = *target;
    const std::string address = item->Video_URL;
    TransferRequest request = m_item.request(link);
    request.localFile = path;
    request.referer = m_item.referer;
    // The transfer goes into a part file beside it; only an item that ends Complete puts it in
    // the place of whatever the folder held under that name, which otherwise stays. A cancel
    // keeps the part, and the item's next transfer continues it.
    request.holdCompletedFile = true;
    request.keepParts = true;
    request.sourceAddress = address;
    request.startOver = !m_continueParts;
    const auto undecided = qScopeGuard([this] { m_item.download.discardLocalFile(); });
    // The next items' pages and HEADs come on other connections while this one transfers.
    m_handOff.prepareAfter(m_list, m_item.current.position());
    // False after DownloadError or a cancel; a local file that cannot be written throws.
    std::string failure;
    m_meter.startTransfer();
    m_item.transferring = true;
    const auto transferEnded = qScopeGuard([this] { m_item.transferring = false; });
    try {
        if (const TransferResult result = m_item.download.StartDownload(request); !result.completed())
            failure = "The video could not be downloaded: " + result.error
                + (result.failureDetail.empty() ? "" : " (" + result.failureDetail + ")");
    } catch (const std::exception& error) {
        failure = error.what();
    }
    item = currentItem();
    if (m_cancelRequested || !item)
        return true;
    if (failure.empty()) {
        const transferverdict::Answer answer { m_item.download.statusCode(),
            m_item.download.announcedLength(), m_item.download.bodyLength(),
            m_item.download.bodyHadOwnLength(), m_item.download.bytesReceived() };
        failure = transferverdict::failure(answer, item->FileSize);
    }
    if (failure.empty()) {
        try {
            m_item.download.commitLocalFile();
            m_finishedFiles.insert_or_assign(path, address);
        } catch (const std::exception& error) {
            failure = error.what();
        }
    }
    if (!failure.empty())
        explainFailure(failure, m_item.download.statusCode());
    finishCurrent(failure.empty() ? Complete : Error);
    return true;
}

bool QueueRunner::transferStream(const std::string& link)
{
    // The file the pieces become is not one that this run finished for another item either.
    const std::string given = currentItem()->FileName;
    const auto takenByAnother = [&](const std::string& name) {
        for (const std::string& file : StreamDownload::filesFor(localPath(name))) {
            const auto found = m_finishedFiles.find(file);
            if (found != m_finishedFiles.end() && found->second != currentItem()->Video_URL)
                return true;
        }
        return false;
    };
    std::string name = given;
    for (int number = 2; takenByAnother(name); ++number)
        name = filenamerule::numberedName(given, number);
    if (name != given)
        m_item.current.setFileName(std::move(name));
    bool gone = false;
    const std::optional<std::string> target = currentTarget(gone);
    if (!target)
        return !gone;
    const std::string address = currentItem()->Video_URL;
    // The stream's pieces carry what the item's other requests carry.
    std::shared_ptr<HttpSession> session
        = m_item.download.sideSession(m_item.agent, m_requestHeaders.of(address));
    if (session)
        session->setReferer(m_item.referer);
    m_handOff.prepareAfter(m_list, m_item.current.position());
    m_meter.startTransfer();
    // Events pass between the pieces' steps, often enough for a window that never freezes.
    MessagePump pump(std::chrono::milliseconds(4), 1);
    StreamDownload download(
        session,
        [&] {
            pump.pump();
            // A cancel, or the item removed from the list meanwhile.
            return m_cancelRequested || !m_item.droppedPart.empty();
        },
        [&](qint64 done, qint64 expected, qint64 fetched) { onStreamProgress(done, expected, fetched); },
        [&](qint64 secondsLeft, int retry, int retries) {
            if (currentItem())
                showCurrentStatus(progresstexts::retrying(secondsLeft, retry, retries));
        });
    StreamDownload::Request request;
    request.address = link;
    request.target = *target;
    request.connections = m_item.download.connectionLimit();
    request.heightLimit = m_streamHeightLimit;
    request.trashReplaced = m_item.download.trashReplaced();
    request.retry = m_item.download.retryPolicy();
    if (session)
        request.stallLimit = session->stallLimit();
    const StreamDownload::Result result = download.run(request);
    if (m_cancelRequested || !currentItem() || result.end == StreamDownload::Result::End::Cancelled)
        return true;
    if (result.end == StreamDownload::Result::End::Complete) {
        // The item names the file the pieces became, and its real size.
        m_item.current.setFileName(result.file.substr(result.file.rfind('/') + 1));
        m_item.current.setFileSize(FormatSize(float(QFileInfo(QString::fromStdString(result.file)).size())));
        m_finishedFiles.insert_or_assign(result.file, address);
    } else {
        explainFailure(result.failure);
    }
    finishCurrent(result.end == StreamDownload::Result::End::Complete ? Complete : Error);
    return true;
}

void QueueRunner::onStreamProgress(qint64 done, qint64 expected, qint64 fetched)
{
    if (!currentItem() || expected <= 0)
        return;
    try {
        if (m_meter.progressDue()) {
            // The size column shows the expected total until the pieces tell the real one.
            if (std::string size = FormatSize(float(expected)); size != currentItem()->FileSize) {
                m_item.current.setFileSize(std::move(size));
            }
            showProgress(done, expected, fetched);
        }
        if (std::string status = progresstexts::transferred(done * 100 / expected);
            status != currentItem()->statusText())
            showCurrentStatus(std::move(status));
    } catch (...) {
        if (!m_item.progressFailureLogged)
            logPassedOver("Showing progress");
        m_item.progressFailureLogged = true;
    }
}

std::string QueueRunner::nameFreeOfOtherItems(const std::string& name, const std::string& address) const
{
    const auto takenByAnother = [&](const std::string& candidate) {
        const auto found = m_finishedFiles.find(localPath(candidate));
        return found != m_finishedFiles.end() && found->second != address;
    };
    std::string candidate = name;
    for (int number = 2; takenByAnother(candidate); ++number)
        candidate = filenamerule::numberedName(name, number);
    return candidate;
}

void QueueRunner::explainFailure(const std::string& reason, long status)
{
    try {
        // Before the video's transfer, the server's last answer is the page's; one that failed
        // beside the run has its status in what was prepared for it.
        if (status == 0)
            status = m_resolver.pageFetcher().statusCode();
        status = PreparedHandOff::pageStatus(m_item, status);
        const DownloadItem* item = currentItem();
        m_screen.explainFailure(item ? m_requestHeaders.explained(*item, status, reason) : reason);
    } catch (...) {
        // The item's status says enough.
        logPassedOver("Explaining a failure");
    }
}

void QueueRunner::finishCurrent(const char* status)
{
    if (!currentItem())
        return;
    m_item.current.setStatus(status);
    const bool complete = std::string_view(status) == Complete;
    m_meter.countEnded(complete);
    if (!complete)
        emit itemFailed(m_item.current.position());
}

void QueueRunner::showProgress(std::int64_t bytesDone, std::int64_t total, std::int64_t received)
{
    try {
        m_screen.showRunProgress(m_meter.progress(m_item.current.position() + 1, m_list.count(),
            received < 0 ? m_item.download.bytesThisRun() : received, bytesDone, total));
    } catch (...) {
        logPassedOver("Showing the run's progress");
    }
}

void QueueRunner::endCurrentCancelled()
{
    if (currentItem()) {
        m_item.current.setStatus(Cancelled);
    }
}

std::string QueueRunner::ProcessItem(int position)
{
    m_item.referer.clear();
    m_item.stream.reset();
    if (!m_item.current.following() || position != m_item.current.position())
        m_item.current.follow(position);
    if (!currentItem())
        return "-1";
    m_item.current.setStatus(progresstexts::preparing(0));

    const DownloadItem* item = currentItem();
    if (!item)
        return "-1";
    // The list may be rebuilt while the page is fetched, so the resolver gets its own copy.
    std::string address = item->Video_URL;
    const bool ofAnySite = GetSiteId(address) == site::Unsupported;
    m_item.agent = agentFor(address, m_userAgent);
    m_item.headers = m_requestHeaders.of(address);
    if (ofAnySite && m_anySite)
        return processAnySite(address);
    const auto forgetPrepared = qScopeGuard([this] { m_item.prepared.reset(); });
    const std::string link = m_handOff.resolve(m_item, position, address, [this] {
        QCoreApplication::processEvents();
        return m_cancelRequested;
    });
    // A page prepared ahead arrived as a page fetch that completes says it.
    if (m_item.prepared && currentItem())
        m_item.current.setStatus(itemtexts::StartDownloading);

    item = currentItem();
    if (!item)
        return "-1";
    if (link == "-1") {
        finishCurrent(Error);
        m_item.current.setFileName(itemtexts::UnsupportedLinkName);
        return "-1";
    }
    if (link == "0") {
        // The item keeps the address that the user gave; the message is why it failed.
        explainFailure(NoVideoMessage);
        m_item.current.setFileName(itemtexts::ProcessFailedName);
        finishCurrent(Error);
        return "-1";
    }
    if (link == "-2") {
        explainFailure(m_resolver.failureReason());
        // A fetch that the cancel stopped: the run ends the item "Cancelled", never "ERROR" first.
        if (!m_cancelRequested)
            finishCurrent(Error);
        return "-1";
    }

    const FileNameInfo info = GetFileNameAndSize(link, GetSiteId(item->Video_URL));
    item = currentItem();
    if (!item)
        return link;
    // The name comes from the link whatever the server said of it; a name that the user
    // typed meanwhile stays.
    if (itemtexts::namesNoFile(item->FileName))
        m_item.current.setFileName(info.FileName);
    m_item.current.setFileSize(info.SizeText);
    // The server said it has no such file: asking for it again would only fetch its error page.
    if (const long code = m_item.download.informationStatus(); code == 404 || code == 410) {
        explainFailure("The server says the video is not there (status " + std::to_string(code) + ")");
        finishCurrent(Error);
        return "-1";
    }
    // A service's rule may well find a playlist: that is no video file either.
    if (const MediaAnswer answer = MediaAnswer::of(m_item.download.contentType(), link); answer.isStream())
        m_item.stream = answer;
    return link;
}

std::string QueueRunner::processAnySite(const std::string& address)
{
    const AnySiteResolver::Result found = m_anySiteResolver.resolve(
        address, [this] { return m_cancelRequested; }, m_item.request(address));
    if (!currentItem())
        return "-1";
    using End = AnySiteResolver::Result::End;
    switch (found.end) {
    case End::Cancelled:
        // The run sees the cancel and ends the item so.
        return "-1";
    case End::PageFailed:
        explainFailure(found.failure);
        finishCurrent(Error);
        return "-1";
    case End::NoVideo:
        explainFailure(found.failure);
        m_item.current.setFileName(itemtexts::ProcessFailedName);
        finishCurrent(Error);
        return "-1";
    case End::Media:
        break;
    }
    m_item.referer = found.referer;
    if (found.answer.isStream())
        m_item.stream = found.answer;
    // The resolver left the facts of the media's answer in the component.
    const std::string name = filenamerule::anySiteFileName(
        found.mediaUrl, m_item.download.RemoteFileName(), found.title, found.answer.extension());
    if (itemtexts::namesNoFile(currentItem()->FileName))
        m_item.current.setFileName(name);
    m_item.current.setFileSize(
        transferverdict::sizeText(m_item.download.FileSize(), m_item.download.FileExists()));
    return found.mediaUrl;
}

FileNameInfo QueueRunner::GetFileNameAndSize(const std::string& link, SiteId siteId)
{
    m_handOff.describe(m_item.download, m_item, link);

    FileNameInfo info;
    info.SizeText = transferverdict::sizeText(m_item.download.FileSize(), m_item.download.FileExists());
    info.FileName = filenamerule::deriveFileName(link, m_item.download.RemoteFileName(), siteId);
    return info;
}

int QueueRunner::FindCurrentRow()
{
    return m_item.current.locate();
}

const DownloadItem* QueueRunner::currentItem()
{
    return m_item.current.item();
}

void QueueRunner::showCurrentStatus(const std::string& status)
{
    m_item.current.setStatus(status);
}

void QueueRunner::onTmrDownloadTick()
{
    m_tmrDownload.stop();
    ToggleDownloading();
}

std::string QueueRunner::agentFor(const std::string& address, const std::string& userAgent)
{
    if (userAgent.empty() && GetSiteId(address) == site::Unsupported)
        return anySiteAgent;
    return userAgent;
}

void QueueRunner::onPageComplete()
{
    if (currentItem())
        m_item.current.setStatus(itemtexts::StartDownloading);
}

void QueueRunner::onDownloadRetrying(Download& waiting, qint64 secondsLeft, int retry, int retries)
{
    if (m_cancelRequested) {
        waiting.CancelDownload();
        return;
    }
    try {
        // An item that left the list waits for nothing.
        if (!currentItem()) {
            waiting.abandonRetry();
            return;
        }
        showCurrentStatus(progresstexts::retrying(secondsLeft, retry, retries));
    } catch (...) {
        logPassedOver("Showing a retry");
    }
}

void QueueRunner::onPageProgress(qint64 lProgress)
{
    if (m_cancelRequested)
        m_resolver.pageFetcher().CancelDownload();
    try {
        const DownloadItem* item = currentItem();
        if (!item)
            return;
        // An unchanged text is not written again.
        std::string status = progresstexts::preparing(lProgress);
        if (status == item->statusText())
            return;
        showCurrentStatus(std::move(status));
        // During the short page fetch the whole view follows.
    } catch (...) {
        // Progress is shown where it can be; a failure that every piece repeats is said once an item.
        if (!m_item.progressFailureLogged)
            logPassedOver("Showing progress");
        m_item.progressFailureLogged = true;
    }
}

void QueueRunner::onDownloadProgress(qint64 lProgress)
{
    if (m_cancelRequested)
        m_item.download.CancelDownload();
    try {
        const DownloadItem* item = currentItem();
        if (!item)
            return;
        std::string status = item->FileSize == itemtexts::SizeNotGiven
            ? progresstexts::bytesSoFar(lProgress)
            : progresstexts::transferred(lProgress);
        // Speed and time left, twice a second at most.
        if (m_meter.progressDue()) {
            // The component reports a percentage when it knows the size, else the bytes.
            const bool percentage = m_item.download.FileSize() > 0;
            const std::int64_t total = percentage ? m_item.download.announcedLength() : -1;
            showProgress(percentage ? (total > 0 ? lProgress * total / 100 : -1) : lProgress, total);
        }
        // An unchanged text is not written again; a transfer writes its cell only.
        if (status != item->statusText())
            showCurrentStatus(std::move(status));
    } catch (...) {
        if (!m_item.progressFailureLogged)
            logPassedOver("Showing progress");
        m_item.progressFailureLogged = true;
    }
}
