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
#include "queue/SeveralAtOnce.h"
#include "queue/TransferVerdict.h"
#include "resolve/LinkResolver.h"
#include "settings/CountSetting.h"
#include "settings/DownloadFolderSetting.h"
#include "streams/StreamDownload.h"
#include "transfer/Download.h"
#include "transfer/files/PartFile.h"
#include "transfer/http/HttpSession.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <algorithm>
#include <cmath>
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

QueueRunner::Lane::Lane(QueueRunner& runner, DownloadList& list, Download& transfers, LinkResolver& pages)
    : download(transfers)
    , resolver(pages)
    , anySite(pages, transfers)
    , handOff(transfers, pages,
          [&runner](const std::string& address) { return runner.m_requestHeaders.of(address); })
    , item(list, transfers)
{
    Download& fetcher = pages.pageFetcher();
    connect(&fetcher, &Download::DownloadComplete, &runner, &QueueRunner::onPageComplete);
    connect(&fetcher, &Download::DownloadProgress, &runner, &QueueRunner::onPageProgress);
    connect(&fetcher, &Download::DownloadRetrying, &runner,
        [&runner, &fetcher](qint64 secondsLeft, int retry, int retries) {
            runner.onDownloadRetrying(fetcher, secondsLeft, retry, retries);
        });
    connect(&transfers, &Download::DownloadProgress, &runner, &QueueRunner::onDownloadProgress);
    connect(&transfers, &Download::DownloadRetrying, &runner,
        [&runner, &transfers](qint64 secondsLeft, int retry, int retries) {
            runner.onDownloadRetrying(transfers, secondsLeft, retry, retries);
        });
}

QueueRunner::Lane::~Lane() = default;

QueueRunner::QueueRunner(DownloadList& list, Download& download, LinkResolver& resolver, QueueScreen& screen,
    ConnectivityCheck isConnected, QObject* parent)
    : QObject(parent)
    , m_list(list)
    , m_screen(screen)
    , m_isConnected(isConnected ? std::move(isConnected) : ConnectivityCheck(&platform::IsConnected))
    , m_files(list, [this](const std::string& fileName) { return localPath(fileName); })
{
    m_tmrDownload.setSingleShot(true);
    m_tmrDownload.setInterval(200);
    connect(&m_tmrDownload, &QTimer::timeout, this, &QueueRunner::onTmrDownloadTick);
    m_lanes.push_back(std::make_unique<Lane>(*this, list, download, resolver));
    m_lane = m_lanes.front().get();
}

QueueRunner::Lane& QueueRunner::spareLane()
{
    for (const auto& lane : m_lanes) {
        if (!lane->busy)
            return *lane;
    }
    // Over the first lane's setup: the connections, the speed budget, the server limit.
    Lane& first = *m_lanes.front();
    auto download = std::make_unique<Download>(first.download.setup());
    auto resolver = std::make_unique<LinkResolver>(first.download.setup(), first.resolver.parseFilePath());
    auto lane = std::make_unique<Lane>(*this, m_list, *download, *resolver);
    lane->ownDownload = std::move(download);
    lane->ownResolver = std::move(resolver);
    m_lanes.push_back(std::move(lane));
    return *m_lanes.back();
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
            askToCancel();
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

void QueueRunner::askToCancel(std::function<void(bool yes)> answered)
{
    if (answered)
        m_cancelWaiters.push_back(std::move(answered));
    if (std::exchange(m_askingToCancel, true))
        return;
    m_screen.ask("Are you sure that you want to cancel downloading?",
        [this, alive = QPointer<QueueRunner>(this), run = m_runNumber](bool yes) {
            if (!alive)
                return;
            m_askingToCancel = false;
            // The run asked about may have ended while the question waited, and another begun.
            if (yes && run == m_runNumber && m_runState == RunState::Running)
                cancelRun();
            for (const auto& waiter : std::exchange(m_cancelWaiters, {}))
                waiter(yes);
        });
}

void QueueRunner::cancelRun()
{
    m_cancelRequested = true;
    // A transfer that waits on a silent server stops now, not at its next piece.
    if (m_downloading)
        cancelTransfers();
    // The run stops at its next look at the request.
    setRunState(m_downloading ? RunState::Cancelling : RunState::Idle);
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
    for (const auto& lane : m_lanes) {
        lane->resolver.pageFetcher().CancelDownload();
        lane->download.CancelDownload();
    }
}

void QueueRunner::itemRemoved(const DownloadItem& item)
{
    const std::string part = localPath(item.FileName);
    for (const auto& lane : m_lanes) {
        if (!m_downloading || !lane->item.current.following())
            continue;
        const int position = lane->item.current.locate();
        if (position >= 0 && m_list.at(position).Video_URL == item.Video_URL) {
            lane->item.droppedPart = part;
            lane->resolver.pageFetcher().CancelDownload();
            lane->download.CancelDownload();
            return;
        }
    }
    removeKeptBytes(part);
}

bool QueueRunner::holdsUnfinishedDownload(const DownloadItem& item) const
{
    // The running transfer's bytes may still wait in its writer's buffer.
    for (const auto& lane : m_lanes) {
        if (lane->item.transferring && lane->download.bytesReceived() > 0 && lane->item.current.following()
            && m_list.count() > lane->item.current.position()
            && m_list.at(lane->item.current.position()).Video_URL == item.Video_URL)
            return true;
    }
    return partfile::partSize(localPath(item.FileName)).value_or(0) > 0
        || StreamDownload::keptFor(localPath(item.FileName));
}

void QueueRunner::removeDroppedPart()
{
    if (m_lane->item.droppedPart.empty())
        return;
    removeKeptBytes(m_lane->item.droppedPart);
    m_lane->item.droppedPart.clear();
}

void QueueRunner::setSimultaneousDownloads(int count)
{
    m_nextSimultaneous = std::clamp(count, 1, countsetting::SimultaneousDownloads.mostAllowed());
    // The run's walk and its lanes are laid out for its own count.
    if (!m_downloading)
        m_simultaneous = m_nextSimultaneous;
}

void QueueRunner::StartDownloading()
{
    if (m_downloadFolder)
        m_downloadFolder->make();

    m_cancelRequested = false;
    m_takeAgain = false;
    m_simultaneous = m_nextSimultaneous;
    m_downloading = true;
    ++m_runNumber;
    m_meter.startRun();
    emit runStarted();
    // Whatever happens below, the run ends with Downloading clear.
    const auto ended = qScopeGuard([this] {
        removeDroppedPart();
        m_lane->handOff.drop();
        m_lane->item.current.stop();
        m_screen.showCurrentItem(ItemId::None);
        m_downloading = false;
        m_simultaneous = m_nextSimultaneous;
        // A cancelled run has wound down; the toggle showed the cancel already.
        if (m_runState == RunState::Cancelling)
            setRunState(RunState::Idle);
        // A Stop question still open asks about a run that has ended; a close that waits on
        // its answer keeps it, as the answer still says whether the program ends.
        if (m_askingToCancel && m_cancelWaiters.empty())
            m_screen.withdrawQuestion();
        m_screen.showRunSummary(runSummary());
        emit runEnded();
    });

    if (m_simultaneous > 1) {
        runSeveral();
        return;
    }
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
        const ItemEnd end = runItem(i);
        if (end == ItemEnd::Cancelled)
            break;
        i = m_lane->item.current.positionAfter();
        if (end == ItemEnd::Transferred && i - 1 < m_list.upperBound())
            pastBound = true;
    }
}

QueueRunner::ItemEnd QueueRunner::runItem(int position)
{
    m_lane->item.begin(position);
    m_meter.startItem();
    m_screen.showCurrentItem(m_lane->item.current.id());
    showProgress();

    std::string link;
    try {
        link = ProcessItem(m_lane->item.current.position());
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
        return ItemEnd::Cancelled;
    }

    const DownloadItem* item = currentItem();
    if (item && item->state.phase != ItemPhase::Failed)
        m_videoAddresses.insert_or_assign(item->Video_URL, link);
    const bool transferred = item && item->state.phase != ItemPhase::Failed
        && (m_lane->item.stream ? transferStream(link) : transferCurrent(link));
    // The transfer has let go of the part of an item that the user removed meanwhile.
    removeDroppedPart();
    if (m_cancelRequested) {
        endCurrentCancelled();
        return ItemEnd::Cancelled;
    }
    return transferred ? ItemEnd::Transferred : ItemEnd::Passed;
}

void QueueRunner::runSeveral()
{
    // The lane of the item whose work runs now, put back before each of its turns.
    std::size_t cursor = 0;
    const auto underWay = [this](ItemId id) {
        return std::ranges::any_of(
            m_lanes, [id](const auto& lane) { return lane->busy && lane->item.current.id() == id; });
    };
    const auto next = [&]() -> SeveralAtOnce::Work {
        for (;;) {
            if (cursor >= std::size_t(m_list.count())) {
                // Items put back to "Waiting" meanwhile may lie behind: the walk starts again.
                if (m_cancelRequested || !std::exchange(m_takeAgain, false))
                    return {};
                cursor = 0;
                continue;
            }
            const int position = int(cursor++);
            const DownloadItem& item = m_list.at(position);
            if (item.state.isFinished() || underWay(m_list.idAt(position)))
                continue;
            Lane& lane = spareLane();
            lane.busy = true;
            // Taken now, so that the walk's next look passes it by.
            lane.item.begin(position);
            const ItemId id = lane.item.current.id();
            return { [this, &lane, id] {
                        const auto free = qScopeGuard([&lane] { lane.busy = false; });
                        const int at = m_list.rowOf(id);
                        if (at >= 0)
                            runItem(at);
                    },
                [this, &lane] { m_lane = &lane; } };
        }
    };
    MessagePump pump;
    SeveralAtOnce several;
    const auto done = qScopeGuard([this] {
        for (const auto& lane : m_lanes) {
            m_lane = lane.get();
            removeDroppedPart();
            lane->item.current.stop();
        }
        m_lane = m_lanes.front().get();
    });
    several.run(
        m_simultaneous, next, [this] { return m_cancelRequested; }, pump);
}

std::optional<std::string> QueueRunner::currentTarget(bool& gone)
{
    gone = false;
    const DownloadItem* item = currentItem();
    // A file that this run finished for another item is never replaced by this one.
    const bool stream = m_lane->item.stream.has_value();
    if (std::string name = m_files.nameFreeOfOtherItems(item->FileName, item->Video_URL, stream);
        name != item->FileName) {
        m_lane->item.current.setFileName(std::move(name));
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
    // Taken in the same step as the name was found free, so that no other item under way
    // comes to it meanwhile.
    m_files.take(item->FileName, item->Video_URL, stream);
    return localPath(item->FileName);
}

bool QueueRunner::transferCurrent(const std::string& link)
{
    const std::string address = currentItem()->Video_URL;
    const auto written = qScopeGuard([this, address] { m_files.release(address); });
    // The local path; where the answer's head is to name the file, empty until it has.
    std::string path;
    const bool byHead = m_lane->item.describedByHead.has_value();
    if (!byHead || !itemtexts::namesNoFile(currentItem()->FileName)) {
        bool gone = false;
        const std::optional<std::string> target = currentTarget(gone);
        if (!target)
            return !gone;
        path = *target;
    }
    TransferRequest request = m_lane->item.request(link);
    request.localFile = path;
    HeadEnd headEnd = HeadEnd::Taken;
    if (byHead) {
        request.describeByHead = [&](const FileInformation& facts) -> std::optional<std::string> {
            headEnd = takeHead(link, facts, path);
            return headEnd == HeadEnd::Taken ? std::optional(path) : std::nullopt;
        };
    }
    request.referer = m_lane->item.referer;
    // The transfer goes into a part file beside it; only an item that ends Complete puts it in
    // the place of whatever the folder held under that name, which otherwise stays. A cancel
    // keeps the part, and the item's next transfer continues it.
    request.holdCompletedFile = true;
    request.keepParts = true;
    request.sourceAddress = address;
    request.startOver = !m_continueParts;
    const auto undecided = qScopeGuard([this] { m_lane->download.discardLocalFile(); });
    // The next items' pages and HEADs come on other connections while this one transfers; with
    // several at once, each comes in its own turn.
    if (m_simultaneous <= 1)
        m_lane->handOff.prepareAfter(m_list, m_lane->item.current.position());
    // False after DownloadError or a cancel; a local file that cannot be written throws.
    std::string failure;
    m_meter.startTransfer();
    m_lane->transferClock.start();
    m_lane->item.transferring = true;
    const auto transferEnded = qScopeGuard([this] { m_lane->item.transferring = false; });
    try {
        if (const TransferResult result = m_lane->download.StartDownload(request); !result.completed())
            failure = "The video could not be downloaded: " + result.error
                + (result.failureDetail.empty() ? "" : " (" + result.failureDetail + ")");
    } catch (const std::exception& error) {
        failure = error.what();
    }
    const DownloadItem* item = currentItem();
    if (m_cancelRequested || !item)
        return true;
    switch (headEnd) {
    case HeadEnd::Taken:
        break;
    case HeadEnd::NotThere:
        explainNotThere(m_lane->download.informationStatus());
        return true;
    case HeadEnd::Stream:
        return transferStream(link);
    case HeadEnd::Ended:
        return true;
    case HeadEnd::Left:
        return false;
    }
    if (failure.empty()) {
        const transferverdict::Answer answer { m_lane->download.statusCode(),
            m_lane->download.announcedLength(), m_lane->download.bodyLength(),
            m_lane->download.bodyHadOwnLength(), m_lane->download.bytesReceived() };
        failure = transferverdict::failure(answer, item->FileSize);
    }
    if (failure.empty()) {
        // A file replaced on the server during the transfer is saved as its new version, whose
        // size the item shows.
        if (std::string size
            = transferverdict::sizeText(m_lane->download.FileSize(), m_lane->download.FileExists());
            size != item->FileSize)
            m_lane->item.current.setFileSize(std::move(size));
        try {
            m_lane->download.commitLocalFile();
            m_files.finished(path, address);
        } catch (const std::exception& error) {
            failure = error.what();
        }
    }
    if (!failure.empty())
        explainFailure(failure, m_lane->download.statusCode());
    finishCurrent(failure.empty() ? Complete : Error);
    return true;
}

bool QueueRunner::transferStream(const std::string& link)
{
    bool gone = false;
    const std::optional<std::string> target = currentTarget(gone);
    if (!target)
        return !gone;
    const std::string address = currentItem()->Video_URL;
    const auto written = qScopeGuard([this, address] { m_files.release(address); });
    // The stream's pieces carry what the item's other requests carry.
    std::shared_ptr<HttpSession> session
        = m_lane->download.sideSession(m_lane->item.agent, m_requestHeaders.of(address));
    if (session)
        session->setReferer(m_lane->item.referer);
    if (m_simultaneous <= 1)
        m_lane->handOff.prepareAfter(m_list, m_lane->item.current.position());
    m_meter.startTransfer();
    m_lane->transferClock.start();
    m_lane->streamFigures = {};
    m_lane->item.transferring = true;
    const auto transferEnded = qScopeGuard([this] { m_lane->item.transferring = false; });
    // Events pass between the pieces' steps, often enough for a window that never freezes.
    MessagePump pump(std::chrono::milliseconds(4), 1);
    StreamDownload download(
        session,
        [&] {
            pump.pump();
            // A cancel, or the item removed from the list meanwhile.
            return m_cancelRequested || !m_lane->item.droppedPart.empty();
        },
        [&](qint64 done, qint64 expected, qint64 fetched) { onStreamProgress(done, expected, fetched); },
        [&](qint64 secondsLeft, int retry, int retries) {
            if (currentItem())
                showCurrentStatus(progresstexts::retrying(secondsLeft, retry, retries));
        });
    StreamDownload::Request request;
    request.address = link;
    request.target = *target;
    request.connections = m_lane->download.connectionLimit();
    request.heightLimit = m_streamHeightLimit;
    request.trashReplaced = m_lane->download.trashReplaced();
    request.retry = m_lane->download.retryPolicy();
    if (session)
        request.stallLimit = session->stallLimit();
    const StreamDownload::Result result = download.run(request);
    if (m_cancelRequested || !currentItem() || result.end == StreamDownload::Result::End::Cancelled)
        return true;
    if (result.end == StreamDownload::Result::End::Complete) {
        // The item names the file the pieces became, and its real size.
        m_lane->item.current.setFileName(result.file.substr(result.file.rfind('/') + 1));
        m_lane->item.current.setFileSize(
            FormatSize(float(QFileInfo(QString::fromStdString(result.file)).size())));
        m_files.finished(result.file, address);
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
    // The first figures are shown at once: until then the item's size is the playlist's.
    const bool first = m_lane->streamFigures.expected < 0;
    m_lane->streamFigures = { done, expected, fetched };
    try {
        if (first || m_meter.progressDue()) {
            // The size column shows the expected total until the pieces tell the real one.
            if (std::string size = FormatSize(float(expected)); size != currentItem()->FileSize) {
                m_lane->item.current.setFileSize(std::move(size));
            }
            showProgress(done, expected, fetched);
        }
        if (std::string status = progresstexts::transferred(done * 100 / expected);
            status != currentItem()->statusText())
            showCurrentStatus(status);
    } catch (...) {
        if (!m_lane->item.progressFailureLogged)
            logPassedOver("Showing progress");
        m_lane->item.progressFailureLogged = true;
    }
}

void QueueRunner::explainFailure(const std::string& reason, long status)
{
    try {
        // Before the video's transfer, the server's last answer is the page's; one that failed
        // beside the run has its status in what was prepared for it.
        if (status == 0)
            status = m_lane->resolver.pageFetcher().statusCode();
        status = PreparedHandOff::pageStatus(m_lane->item, status);
        const DownloadItem* item = currentItem();
        m_screen.explainFailure(item ? item->id : ItemId::None,
            item ? m_requestHeaders.explained(*item, status, reason) : reason);
    } catch (...) {
        // The item's status says enough.
        logPassedOver("Explaining a failure");
    }
}

void QueueRunner::finishCurrent(const char* status)
{
    if (!currentItem())
        return;
    m_lane->item.current.setStatus(status);
    const bool complete = std::string_view(status) == Complete;
    m_meter.countEnded(complete);
    if (!complete)
        emit itemFailed(m_lane->item.current.position());
}

void QueueRunner::showProgress(std::int64_t bytesDone, std::int64_t total, std::int64_t received)
{
    try {
        RunProgress progress = m_meter.progress(m_lane->item.current.position() + 1, m_list.count(),
            received < 0 ? m_lane->download.bytesThisRun() : received, bytesDone, total);
        if (m_simultaneous > 1)
            measureTogether(progress);
        m_screen.showRunProgress(progress);
    } catch (...) {
        logPassedOver("Showing the run's progress");
    }
}

void QueueRunner::measureTogether(RunProgress& progress) const
{
    // Each transfer's speed since it began, and what its file still lacks, all of them together.
    progress.downloading = 0;
    double speed = 0;
    std::int64_t missing = 0;
    bool allKnown = true;
    for (const auto& lane : m_lanes) {
        if (!lane->busy || !lane->item.transferring || !lane->transferClock.isValid())
            continue;
        ++progress.downloading;
        // A stream's pieces come over connections of their own, not its transfer component's.
        const bool stream = lane->item.stream.has_value();
        const Lane::StreamFigures& pieces = lane->streamFigures;
        const std::int64_t elapsed = lane->transferClock.elapsed();
        if (elapsed > 0)
            speed
                += double(stream ? pieces.fetched : lane->download.bytesThisRun()) * 1000.0 / double(elapsed);
        const std::int64_t length = stream ? pieces.expected : lane->download.announcedLength();
        if (length > 0)
            missing += std::max<std::int64_t>(
                0, length - (stream ? pieces.done : lane->download.bytesReceived()));
        else
            allKnown = false;
    }
    progress.bytesPerSecond = progress.downloading > 0 ? std::int64_t(speed) : -1;
    progress.secondsLeft = progress.downloading > 0 && allKnown && speed > 0
        ? std::int64_t(std::ceil(double(missing) / speed))
        : -1;
}

void QueueRunner::endCurrentCancelled()
{
    if (currentItem()) {
        m_lane->item.current.setStatus(Cancelled);
    }
}

std::string QueueRunner::ProcessItem(int position)
{
    m_lane->item.referer.clear();
    m_lane->item.stream.reset();
    m_lane->item.describedByHead.reset();
    if (!m_lane->item.current.following() || position != m_lane->item.current.position())
        m_lane->item.current.follow(position);
    if (!currentItem())
        return "-1";
    m_lane->item.current.setStatus(progresstexts::preparing(0));

    const DownloadItem* item = currentItem();
    if (!item)
        return "-1";
    // The list may be rebuilt while the page is fetched, so the resolver gets its own copy.
    std::string address = item->Video_URL;
    const bool ofAnySite = GetSiteId(address) == site::Unsupported;
    m_lane->item.agent = agentFor(address, m_userAgent);
    m_lane->item.headers = m_requestHeaders.of(address);
    if (ofAnySite && m_anySite)
        return processAnySite(address);
    const auto forgetPrepared = qScopeGuard([this] { m_lane->item.prepared.reset(); });
    std::string link = m_lane->handOff.resolve(m_lane->item, position, address, [this] {
        QCoreApplication::processEvents();
        return m_cancelRequested;
    });
    // A page prepared ahead arrived as a page fetch that completes says it.
    if (m_lane->item.prepared && currentItem())
        m_lane->item.current.setStatus(itemtexts::StartDownloading);

    item = currentItem();
    if (!item)
        return "-1";
    if (link == "-1") {
        finishCurrent(Error);
        m_lane->item.current.setFileName(itemtexts::UnsupportedLinkName);
        return "-1";
    }
    if (link == "0") {
        // The item keeps the address that the user gave; the message is why it failed.
        explainFailure(NoVideoMessage);
        m_lane->item.current.setFileName(itemtexts::ProcessFailedName);
        finishCurrent(Error);
        return "-1";
    }
    if (link == "-2") {
        explainFailure(m_lane->resolver.failureReason());
        // A fetch that the cancel stopped: the run ends the item "Cancelled", never "ERROR" first.
        if (!m_cancelRequested)
            finishCurrent(Error);
        return "-1";
    }

    // With several at once the video's own answer tells what the HEAD would, a round trip
    // less for each item; a part to continue is asked about first, as it is one at a time.
    if (m_simultaneous > 1 && !holdsUnfinishedDownload(*item)) {
        m_lane->item.describedByHead = GetSiteId(item->Video_URL);
        return link;
    }
    const FileNameInfo info = GetFileNameAndSize(link, GetSiteId(item->Video_URL));
    if (m_lane->item.takeVideoFacts(info, m_lane->download.information(), link)
        == RunningItem::Video::NotThere) {
        explainNotThere(m_lane->download.informationStatus());
        return "-1";
    }
    return link;
}

void QueueRunner::explainNotThere(long status)
{
    explainFailure("The server says the video is not there (status " + std::to_string(status) + ")");
    finishCurrent(Error);
}

QueueRunner::HeadEnd QueueRunner::takeHead(
    const std::string& link, const FileInformation& facts, std::string& path)
{
    const std::optional<RunningItem::Video> video
        = m_lane->item.takeVideoFacts(nameAndSize(link, facts, *m_lane->item.describedByHead), facts, link);
    if (!video)
        return HeadEnd::Left;
    if (*video == RunningItem::Video::NotThere)
        return HeadEnd::NotThere;
    if (*video == RunningItem::Video::Stream)
        return HeadEnd::Stream;
    if (!path.empty())
        return HeadEnd::Taken;
    bool gone = false;
    const std::optional<std::string> target = currentTarget(gone);
    if (!target)
        return gone ? HeadEnd::Left : HeadEnd::Ended;
    path = *target;
    return HeadEnd::Taken;
}

std::string QueueRunner::processAnySite(const std::string& address)
{
    const AnySiteResolver::Result found = m_lane->anySite.resolve(
        address, [this] { return m_cancelRequested; }, m_lane->item.request(address));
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
        m_lane->item.current.setFileName(itemtexts::ProcessFailedName);
        finishCurrent(Error);
        return "-1";
    case End::Media:
        break;
    }
    m_lane->item.referer = found.referer;
    if (found.answer.isStream())
        m_lane->item.stream = found.answer;
    // The resolver left the facts of the media's answer in the component.
    const std::string name = filenamerule::anySiteFileName(
        found.mediaUrl, m_lane->download.RemoteFileName(), found.title, found.answer.extension());
    if (itemtexts::namesNoFile(currentItem()->FileName))
        m_lane->item.current.setFileName(name);
    m_lane->item.current.setFileSize(
        transferverdict::sizeText(m_lane->download.FileSize(), m_lane->download.FileExists()));
    return found.mediaUrl;
}

FileNameInfo QueueRunner::GetFileNameAndSize(const std::string& link, SiteId siteId)
{
    m_lane->handOff.describe(m_lane->download, m_lane->item, link);

    return nameAndSize(link, m_lane->download.information(), siteId);
}

FileNameInfo QueueRunner::nameAndSize(const std::string& link, const FileInformation& facts, SiteId siteId)
{
    // The name comes from the link whatever the server said of it where the link ends in a
    // video's extension.
    FileNameInfo info;
    info.SizeText = transferverdict::sizeText(facts.fileSize, facts.exists);
    info.FileName = filenamerule::deriveFileName(link, facts.remoteFileName, siteId);
    return info;
}

int QueueRunner::FindCurrentRow()
{
    return m_lane->item.current.locate();
}

const DownloadItem* QueueRunner::currentItem()
{
    return m_lane->item.current.item();
}

void QueueRunner::showCurrentStatus(const std::string& status)
{
    m_lane->item.current.setStatus(status);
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
        m_lane->item.current.setStatus(itemtexts::StartDownloading);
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
        m_lane->resolver.pageFetcher().CancelDownload();
    try {
        m_lane->item.showPreparing(lProgress);
    } catch (...) {
        // Progress is shown where it can be; a failure that every piece repeats is said once an item.
        if (!m_lane->item.progressFailureLogged)
            logPassedOver("Showing progress");
        m_lane->item.progressFailureLogged = true;
    }
}

void QueueRunner::onDownloadProgress(qint64 lProgress)
{
    if (m_cancelRequested)
        m_lane->download.CancelDownload();
    try {
        if (!currentItem())
            return;
        // Speed and time left, twice a second at most.
        if (m_meter.progressDue()) {
            // The component reports a percentage when it knows the size, else the bytes.
            const bool percentage = m_lane->download.FileSize() > 0;
            const std::int64_t total = percentage ? m_lane->download.announcedLength() : -1;
            showProgress(percentage ? (total > 0 ? lProgress * total / 100 : -1) : lProgress, total);
        }
        m_lane->item.showTransferred(lProgress);
    } catch (...) {
        if (!m_lane->item.progressFailureLogged)
            logPassedOver("Showing progress");
        m_lane->item.progressFailureLogged = true;
    }
}
