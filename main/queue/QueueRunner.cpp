#include "queue/QueueRunner.h"

#include "platform/Connectivity.h"
#include "platform/MessagePump.h"
#include "queue/DownloadList.h"
#include "queue/ItemStatus.h"
#include "queue/ItemTexts.h"
#include "queue/ProgressTexts.h"
#include "queue/QueueLog.h"
#include "queue/QueueScreen.h"
#include "queue/SeveralAtOnce.h"
#include "resolve/LinkResolver.h"
#include "settings/CountSetting.h"
#include "settings/DownloadFolderSetting.h"
#include "streams/StreamDownload.h"
#include "transfer/Download.h"
#include "transfer/files/PartFile.h"

#include <QDir>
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

// The first lane's page file with the lane's number before its extension: "Parse-2.qpx".
std::string laneParseFile(const std::string& first, int lane)
{
    const QFileInfo file(QString::fromStdString(first));
    const QString name = file.completeBaseName() + u'-' + QString::number(lane)
        + (file.suffix().isEmpty() ? QString() : u'.' + file.suffix());
    return file.dir().filePath(name).toStdString();
}

using itemtexts::Cancelled;
using itemtexts::Error;

} // namespace

void QueueRunner::hear(ItemLane& lane)
{
    Download& fetcher = lane.resolver.pageFetcher();
    connect(&fetcher, &Download::DownloadComplete, this, &QueueRunner::onPageComplete);
    connect(&fetcher, &Download::DownloadProgress, this, &QueueRunner::onPageProgress);
    connect(&fetcher, &Download::DownloadRetrying, this,
        [this, &fetcher](qint64 secondsLeft, int retry, int retries) {
            onDownloadRetrying(fetcher, secondsLeft, retry, retries);
        });
    Download& transfers = lane.download;
    connect(&transfers, &Download::DownloadProgress, this, &QueueRunner::onDownloadProgress);
    connect(&transfers, &Download::DownloadRetrying, this,
        [this, &transfers](qint64 secondsLeft, int retry, int retries) {
            onDownloadRetrying(transfers, secondsLeft, retry, retries);
        });
}

QueueRunner::QueueRunner(DownloadList& list, Download& download, LinkResolver& resolver, QueueScreen& screen,
    ConnectivityCheck isConnected, QObject* parent)
    : QObject(parent)
    , m_list(list)
    , m_screen(screen)
    , m_isConnected(isConnected ? std::move(isConnected) : ConnectivityCheck(&platform::IsConnected))
    , m_files(list, [this](const std::string& fileName) { return localPath(fileName); })
    , m_run { list, screen, m_meter, m_files, m_requestHeaders, m_settings,
        [this] { return m_cancelRequested; },
        [this](std::int64_t bytesDone, std::int64_t total, std::int64_t received) {
            showProgress(bytesDone, total, received);
        },
        [this](int position) { emit itemFailed(position); },
        [this](const DownloadItem& item) { return holdsUnfinishedDownload(item); } }
{
    m_tmrDownload.setSingleShot(true);
    m_tmrDownload.setInterval(200);
    connect(&m_tmrDownload, &QTimer::timeout, this, &QueueRunner::onTmrDownloadTick);
    m_lanes.push_back(std::make_unique<ItemLane>(m_requestHeaders, list, download, resolver));
    m_lane = m_lanes.front().get();
    hear(*m_lane);
}

ItemLane& QueueRunner::spareLane()
{
    for (const auto& lane : m_lanes) {
        if (!lane->busy)
            return *lane;
    }
    // Over the first lane's setup: the connections, the speed budget, the server limit.
    ItemLane& first = *m_lanes.front();
    auto download = std::make_unique<Download>(first.download.setup());
    // Each lane keeps the page it fetched last in a file of its own: one file for all would have
    // a lane's page replaced or removed by another's before it was read.
    auto resolver = std::make_unique<LinkResolver>(
        first.download.setup(), laneParseFile(first.resolver.parseFilePath(), int(m_lanes.size()) + 1));
    auto lane = std::make_unique<ItemLane>(m_requestHeaders, m_list, *download, *resolver);
    hear(*lane);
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
        queuelog::logPassedOver("The start/stop toggle");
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
        m_settings.simultaneous = m_nextSimultaneous;
}

void QueueRunner::StartDownloading()
{
    if (m_downloadFolder)
        m_downloadFolder->make();

    m_cancelRequested = false;
    m_takeAgain = false;
    m_settings.simultaneous = m_nextSimultaneous;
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
        m_settings.simultaneous = m_nextSimultaneous;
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

    if (m_settings.simultaneous > 1) {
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
        link = work().ProcessItem(m_lane->item.current.position());
    } catch (const std::exception& failure) {
        // The page could not be kept, or the server's answer could not be read.
        if (currentItem()) {
            work().explainFailure(failure.what());
            work().finishCurrent(Error);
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
    const bool transferred = item && item->state.phase != ItemPhase::Failed && work().transfer(link);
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
            ItemLane& lane = spareLane();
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
        m_settings.simultaneous, next, [this] { return m_cancelRequested; }, pump);
}

void QueueRunner::showProgress(std::int64_t bytesDone, std::int64_t total, std::int64_t received)
{
    try {
        RunProgress progress = m_meter.progress(m_lane->item.current.position() + 1, m_list.count(),
            received < 0 ? m_lane->download.bytesThisRun() : received, bytesDone, total);
        if (m_settings.simultaneous > 1)
            measureTogether(progress);
        m_screen.showRunProgress(progress);
    } catch (...) {
        queuelog::logPassedOver("Showing the run's progress");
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
        const ItemLane::StreamFigures& pieces = lane->streamFigures;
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

ItemWork QueueRunner::work()
{
    return ItemWork(*m_lane, m_run);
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
        queuelog::logPassedOver("Showing a retry");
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
            queuelog::logPassedOver("Showing progress");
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
            queuelog::logPassedOver("Showing progress");
        m_lane->item.progressFailureLogged = true;
    }
}
