#include "queue/ItemWork.h"

#include "format/FormatSize.h"
#include "platform/MessagePump.h"
#include "queue/DownloadList.h"
#include "queue/FileNameRule.h"
#include "queue/ItemLane.h"
#include "queue/ItemRequestHeaders.h"
#include "queue/ItemTexts.h"
#include "queue/ProgressTexts.h"
#include "queue/QueueLog.h"
#include "queue/QueueScreen.h"
#include "queue/RunFiles.h"
#include "queue/RunMeter.h"
#include "queue/TransferVerdict.h"
#include "resolve/LinkResolver.h"
#include "streams/StreamDownload.h"
#include "transfer/Download.h"
#include "transfer/http/HttpSession.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QScopeGuard>
#include <exception>
#include <utility>

namespace {

using itemtexts::Complete;
using itemtexts::Error;

const std::string NoVideoMessage = "Video may be inappropriate and can not be downloaded";

} // namespace

ItemWork::ItemWork(ItemLane& lane, RunContext& run)
    : m_lane(lane)
    , m_run(run)
{
}

bool ItemWork::transfer(const std::string& link)
{
    return m_lane.item.stream ? transferStream(link) : transferCurrent(link);
}

const DownloadItem* ItemWork::currentItem()
{
    return m_lane.item.current.item();
}

void ItemWork::showCurrentStatus(const std::string& status)
{
    m_lane.item.current.setStatus(status);
}

std::optional<std::string> ItemWork::currentTarget(bool& gone)
{
    gone = false;
    const DownloadItem* item = currentItem();
    // A file that this run finished for another item is never replaced by this one.
    const bool stream = m_lane.item.stream.has_value();
    if (std::string name = m_run.files.nameFreeOfOtherItems(item->FileName, item->Video_URL, stream);
        name != item->FileName) {
        m_lane.item.current.setFileName(std::move(name));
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
    m_run.files.take(item->FileName, item->Video_URL, stream);
    return m_run.files.localPath(item->FileName);
}

bool ItemWork::transferCurrent(const std::string& link)
{
    const std::string address = currentItem()->Video_URL;
    const auto written = qScopeGuard([this, address] { m_run.files.release(address); });
    // The local path; where the answer's head is to name the file, empty until it has.
    std::string path;
    const bool byHead = m_lane.item.describedByHead.has_value();
    if (!byHead || !itemtexts::namesNoFile(currentItem()->FileName)) {
        bool gone = false;
        const std::optional<std::string> target = currentTarget(gone);
        if (!target)
            return !gone;
        path = *target;
    }
    TransferRequest request = m_lane.item.request(link);
    request.localFile = path;
    HeadEnd headEnd = HeadEnd::Taken;
    if (byHead) {
        request.describeByHead = [&](const FileInformation& facts) -> std::optional<std::string> {
            headEnd = takeHead(link, facts, path);
            return headEnd == HeadEnd::Taken ? std::optional(path) : std::nullopt;
        };
    }
    request.referer = m_lane.item.referer;
    // The transfer goes into a part file beside it; only an item that ends Complete puts it in
    // the place of whatever the folder held under that name, which otherwise stays. A cancel
    // keeps the part, and the item's next transfer continues it.
    request.holdCompletedFile = true;
    request.keepParts = true;
    request.sourceAddress = address;
    request.startOver = !m_run.settings.continueParts;
    const auto undecided = qScopeGuard([this] { m_lane.download.discardLocalFile(); });
    // The next items' pages and HEADs come on other connections while this one transfers; with
    // several at once, each comes in its own turn.
    if (m_run.settings.simultaneous <= 1)
        m_lane.handOff.prepareAfter(m_run.list, m_lane.item.current.position());
    // False after DownloadError or a cancel; a local file that cannot be written throws.
    std::string failure;
    m_run.meter.startTransfer();
    m_lane.transferClock.start();
    m_lane.item.transferring = true;
    const auto transferEnded = qScopeGuard([this] { m_lane.item.transferring = false; });
    try {
        if (const TransferResult result = m_lane.download.StartDownload(request); !result.completed())
            failure = "The video could not be downloaded: " + result.error
                + (result.failureDetail.empty() ? "" : " (" + result.failureDetail + ")");
    } catch (const std::exception& error) {
        failure = error.what();
    }
    const DownloadItem* item = currentItem();
    if (m_run.cancelRequested() || !item)
        return true;
    switch (headEnd) {
    case HeadEnd::Taken:
        break;
    case HeadEnd::NotThere:
        explainNotThere(m_lane.download.informationStatus());
        return true;
    case HeadEnd::Stream:
        return transferStream(link);
    case HeadEnd::Ended:
        return true;
    case HeadEnd::Left:
        return false;
    }
    if (failure.empty()) {
        const transferverdict::Answer answer { m_lane.download.statusCode(),
            m_lane.download.announcedLength(), m_lane.download.bodyLength(),
            m_lane.download.bodyHadOwnLength(), m_lane.download.bytesReceived() };
        failure = transferverdict::failure(answer, item->FileSize);
    }
    if (failure.empty()) {
        // A file replaced on the server during the transfer is saved as its new version, whose
        // size the item shows.
        if (std::string size
            = transferverdict::sizeText(m_lane.download.FileSize(), m_lane.download.FileExists());
            size != item->FileSize)
            m_lane.item.current.setFileSize(std::move(size));
        try {
            m_lane.download.commitLocalFile();
            m_run.files.finished(path, address);
        } catch (const std::exception& error) {
            failure = error.what();
        }
    }
    if (!failure.empty())
        explainFailure(failure, m_lane.download.statusCode());
    finishCurrent(failure.empty() ? Complete : Error);
    return true;
}

bool ItemWork::transferStream(const std::string& link)
{
    bool gone = false;
    const std::optional<std::string> target = currentTarget(gone);
    if (!target)
        return !gone;
    const std::string address = currentItem()->Video_URL;
    const auto written = qScopeGuard([this, address] { m_run.files.release(address); });
    // The stream's pieces carry what the item's other requests carry.
    std::shared_ptr<HttpSession> session
        = m_lane.download.sideSession(m_lane.item.agent, m_run.requestHeaders.of(address));
    if (session)
        session->setReferer(m_lane.item.referer);
    if (m_run.settings.simultaneous <= 1)
        m_lane.handOff.prepareAfter(m_run.list, m_lane.item.current.position());
    m_run.meter.startTransfer();
    m_lane.transferClock.start();
    m_lane.streamFigures = {};
    m_lane.item.transferring = true;
    const auto transferEnded = qScopeGuard([this] { m_lane.item.transferring = false; });
    // Events pass between the pieces' steps, often enough for a window that never freezes.
    MessagePump pump(std::chrono::milliseconds(4), 1);
    StreamDownload download(
        session,
        [&] {
            pump.pump();
            // A cancel, or the item removed from the list meanwhile.
            return m_run.cancelRequested() || !m_lane.item.droppedPart.empty();
        },
        [&](qint64 done, qint64 expected, qint64 fetched) { onStreamProgress(done, expected, fetched); },
        [&](qint64 secondsLeft, int retry, int retries) {
            if (currentItem())
                showCurrentStatus(progresstexts::retrying(secondsLeft, retry, retries));
        });
    StreamDownload::Request request;
    request.address = link;
    request.target = *target;
    request.connections = m_lane.download.connectionLimit();
    request.heightLimit = m_run.settings.streamHeightLimit;
    request.trashReplaced = m_lane.download.trashReplaced();
    request.retry = m_lane.download.retryPolicy();
    if (session)
        request.stallLimit = session->stallLimit();
    const StreamDownload::Result result = download.run(request);
    if (m_run.cancelRequested() || !currentItem() || result.end == StreamDownload::Result::End::Cancelled)
        return true;
    if (result.end == StreamDownload::Result::End::Complete) {
        // The item names the file the pieces became, and its real size.
        m_lane.item.current.setFileName(result.file.substr(result.file.rfind('/') + 1));
        m_lane.item.current.setFileSize(
            FormatSize(float(QFileInfo(QString::fromStdString(result.file)).size())));
        m_run.files.finished(result.file, address);
    } else {
        explainFailure(result.failure);
    }
    finishCurrent(result.end == StreamDownload::Result::End::Complete ? Complete : Error);
    return true;
}

void ItemWork::onStreamProgress(qint64 done, qint64 expected, qint64 fetched)
{
    if (!currentItem() || expected <= 0)
        return;
    // The first figures are shown at once: until then the item's size is the playlist's.
    const bool first = m_lane.streamFigures.expected < 0;
    m_lane.streamFigures = { done, expected, fetched };
    try {
        if (first || m_run.meter.progressDue()) {
            // The size column shows the expected total until the pieces tell the real one.
            if (std::string size = FormatSize(float(expected)); size != currentItem()->FileSize) {
                m_lane.item.current.setFileSize(std::move(size));
            }
            m_run.progress(done, expected, fetched);
        }
        if (std::string status = progresstexts::transferred(done * 100 / expected);
            status != currentItem()->statusText())
            showCurrentStatus(status);
    } catch (...) {
        if (!m_lane.item.progressFailureLogged)
            queuelog::logPassedOver("Showing progress");
        m_lane.item.progressFailureLogged = true;
    }
}

void ItemWork::explainFailure(const std::string& reason, long status)
{
    try {
        // Before the video's transfer, the server's last answer is the page's; one that failed
        // beside the run has its status in what was prepared for it.
        if (status == 0)
            status = m_lane.resolver.pageFetcher().statusCode();
        status = PreparedHandOff::pageStatus(m_lane.item, status);
        const DownloadItem* item = currentItem();
        m_run.screen.explainFailure(item ? item->id : ItemId::None,
            item ? m_run.requestHeaders.explained(*item, status, reason) : reason);
    } catch (...) {
        // The item's status says enough.
        queuelog::logPassedOver("Explaining a failure");
    }
}

void ItemWork::finishCurrent(const char* status)
{
    if (!currentItem())
        return;
    m_lane.item.current.setStatus(status);
    const bool complete = std::string_view(status) == Complete;
    m_run.meter.countEnded(complete);
    if (!complete)
        m_run.failed(m_lane.item.current.position());
}

std::string ItemWork::ProcessItem(int position)
{
    // What the item knew of an earlier turn went with its begin().
    if (!m_lane.item.current.following() || position != m_lane.item.current.position())
        m_lane.item.current.follow(position);
    if (!currentItem())
        return "-1";
    m_lane.item.current.setStatus(progresstexts::preparing(0));

    const DownloadItem* item = currentItem();
    if (!item)
        return "-1";
    // The list may be rebuilt while the page is fetched, so the resolver gets its own copy.
    std::string address = item->Video_URL;
    const bool ofAnySite = GetSiteId(address) == site::Unsupported;
    m_lane.item.agent = agentFor(address, m_run.settings.userAgent);
    m_lane.item.headers = m_run.requestHeaders.of(address);
    if (ofAnySite && m_run.settings.anySite)
        return processAnySite(address);
    const auto forgetPrepared = qScopeGuard([this] { m_lane.item.prepared.reset(); });
    std::string link = m_lane.handOff.resolve(m_lane.item, position, address, [this] {
        QCoreApplication::processEvents();
        return m_run.cancelRequested();
    });
    // A page prepared ahead arrived as a page fetch that completes says it.
    if (m_lane.item.prepared && currentItem())
        m_lane.item.current.setStatus(itemtexts::StartDownloading);

    item = currentItem();
    if (!item)
        return "-1";
    if (link == "-1") {
        finishCurrent(Error);
        m_lane.item.current.setFileName(itemtexts::UnsupportedLinkName);
        return "-1";
    }
    if (link == "0") {
        // The item keeps the address that the user gave; the message is why it failed.
        explainFailure(NoVideoMessage);
        m_lane.item.current.setFileName(itemtexts::ProcessFailedName);
        finishCurrent(Error);
        return "-1";
    }
    if (link == "-2") {
        explainFailure(m_lane.resolver.failureReason());
        // A fetch that the cancel stopped: the run ends the item "Cancelled", never "ERROR" first.
        if (!m_run.cancelRequested())
            finishCurrent(Error);
        return "-1";
    }

    // With several at once the video's own answer tells what the HEAD would, a round trip
    // less for each item; a part to continue is asked about first, as it is one at a time.
    if (m_run.settings.simultaneous > 1 && !m_run.holdsUnfinished(*item)) {
        m_lane.item.describedByHead = GetSiteId(item->Video_URL);
        return link;
    }
    const FileNameInfo info = GetFileNameAndSize(link, GetSiteId(item->Video_URL));
    if (m_lane.item.takeVideoFacts(info, m_lane.download.information(), link)
        == RunningItem::Video::NotThere) {
        explainNotThere(m_lane.download.informationStatus());
        return "-1";
    }
    return link;
}

void ItemWork::explainNotThere(long status)
{
    explainFailure("The server says the video is not there (status " + std::to_string(status) + ")");
    finishCurrent(Error);
}

ItemWork::HeadEnd ItemWork::takeHead(const std::string& link, const FileInformation& facts, std::string& path)
{
    const std::optional<RunningItem::Video> video
        = m_lane.item.takeVideoFacts(nameAndSize(link, facts, *m_lane.item.describedByHead), facts, link);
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

std::string ItemWork::processAnySite(const std::string& address)
{
    const AnySiteResolver::Result found = m_lane.anySite.resolve(
        address, [this] { return m_run.cancelRequested(); }, m_lane.item.request(address));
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
        m_lane.item.current.setFileName(itemtexts::ProcessFailedName);
        finishCurrent(Error);
        return "-1";
    case End::Media:
        break;
    }
    m_lane.item.referer = found.referer;
    if (found.answer.isStream())
        m_lane.item.stream = found.answer;
    // The resolver left the facts of the media's answer in the component.
    const std::string name = filenamerule::anySiteFileName(
        found.mediaUrl, m_lane.download.RemoteFileName(), found.title, found.answer.extension());
    if (itemtexts::namesNoFile(currentItem()->FileName))
        m_lane.item.current.setFileName(name);
    m_lane.item.current.setFileSize(
        transferverdict::sizeText(m_lane.download.FileSize(), m_lane.download.FileExists()));
    return found.mediaUrl;
}

FileNameInfo ItemWork::GetFileNameAndSize(const std::string& link, SiteId siteId)
{
    m_lane.handOff.describe(m_lane.download, m_lane.item, link);

    return nameAndSize(link, m_lane.download.information(), siteId);
}

FileNameInfo ItemWork::nameAndSize(const std::string& link, const FileInformation& facts, SiteId siteId)
{
    // The name comes from the link whatever the server said of it where the link ends in a
    // video's extension.
    FileNameInfo info;
    info.SizeText = transferverdict::sizeText(facts.fileSize, facts.exists);
    info.FileName = filenamerule::deriveFileName(link, facts.remoteFileName, siteId);
    return info;
}

std::string ItemWork::agentFor(const std::string& address, const std::string& userAgent)
{
    if (userAgent.empty() && GetSiteId(address) == site::Unsupported)
        return anySiteAgent;
    return userAgent;
}
