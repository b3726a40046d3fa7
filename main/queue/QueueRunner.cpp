#include "queue/QueueRunner.h"

#include "platform/Connectivity.h"
#include "transfer/Download.h"
#include "queue/DownloadList.h"
#include "queue/FileNameRule.h"
#include "format/FormatSize.h"
#include "queue/ItemStatus.h"
#include "queue/ItemTexts.h"
#include "resolve/LinkResolver.h"
#include "queue/QueueScreen.h"

#include <QDir>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <charconv>
#include <exception>
#include <utility>

Q_LOGGING_CATEGORY(lcQueue, "tarvik.queue")

namespace {

using itemtexts::AutoDetect;
using itemtexts::Cancelled;
using itemtexts::Complete;
using itemtexts::Error;

const std::string NoVideoMessage = "Video may be inappropriate and can not be downloaded";

// The run counts a transfer as failed when its size text begins with "-1",
// or when its first two characters are no number at all.
bool sizeTextMeansFailure(const std::string& sizeText)
{
    std::string_view head = std::string_view(sizeText).substr(0, 2);
    while (!head.empty() && head.front() == ' ')
        head.remove_prefix(1);
    while (!head.empty() && head.back() == ' ')
        head.remove_suffix(1);
    bool negative = false;
    if (!head.empty() && (head.front() == '-' || head.front() == '+')) {
        negative = head.front() == '-';
        head.remove_prefix(1);
    }
    if (!head.empty() && (head.back() == '.' || head.back() == ','))
        head.remove_suffix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(head.data(), head.data() + head.size(), value);
    if (head.empty() || ec != std::errc() || end != head.data() + head.size())
        return true;
    return negative && value == 1;
}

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

// Only a 2xx answer that carries a body can be the video; 204 and 205 carry
// none, and a 3xx that is left unfollowed (no Location) or 304 is no file.
bool statusCanBeTheFile(long code)
{
    return code >= 200 && code < 300 && code != 204 && code != 205;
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
{
    m_tmrDownload.setSingleShot(true);
    m_tmrDownload.setInterval(200);
    connect(&m_tmrDownload, &QTimer::timeout, this, &QueueRunner::onTmrDownloadTick);
    connect(&m_download, &Download::DownloadComplete, this, &QueueRunner::onDownloadComplete);
    connect(&m_download, &Download::DownloadProgress, this, &QueueRunner::onDownloadProgress);
}

bool QueueRunner::IsConnected() const
{
    return m_isConnected();
}

std::string QueueRunner::localPath(const std::string& fileName) const
{
    return m_downloadFolder + "/" + fileName;
}

void QueueRunner::setToggle(const char* caption)
{
    m_toggleCaption = caption;
}

void QueueRunner::setMovieVariables(std::initializer_list<const char*> names, const char* value)
{
    for (const char* name : names)
        m_screen.SetMovieVariable(name, value);
}

void QueueRunner::refreshList()
{
    try {
        m_screen.refreshList();
    } catch (...) {
        // A view that failed to redraw leaves the list as it is.
        logPassedOver("Refreshing the list");
    }
}

void QueueRunner::ToggleDownloading()
{
    try {
        if (m_list.IsListEmpty()) {
            m_screen.SetMovieVariable("_root.startDownload", "1");
            m_screen.warn("Please add video URL's first.", "Empty List", QueueScreen::Icon::Warning);
            return;
        }
        if (m_toggleCaption == StopCaption) {
            if (!m_screen.confirm("Are you sure that you want to cancel downloading?"))
                return;
            m_cancelRequested = true;
            // A transfer that waits on a silent server stops now, not at its next piece.
            if (m_downloading)
                m_download.CancelDownload();
            setToggle(StartCaption);
            m_screen.setToggleCaption(StartCaption);
            setMovieVariables({ "_root.downloadBtn", "_root.startDownload", "_root.downloadTab" }, "1");
            // The run stops at its next look at the request.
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
        setToggle(StopCaption);
        m_screen.setToggleCaption(StopCaption);
        setMovieVariables({ "_root.downloadBtn", "_root.startDownload", "_root.downloadTab" }, "0");

        StartDownloading();

        if (!m_cancelRequested) {
            setToggle(StartCaption);
            setMovieVariables({ "_root.startDownload", "_root.downloadBtn", "_root.downloadTab" }, "1");
            m_screen.setToggleCaption(StartCaption);
        }
    } catch (...) {
        // The toggle ends where it failed.
        logPassedOver("The start/stop toggle");
    }
}

void QueueRunner::abandonRun()
{
    if (!m_downloading)
        return;
    m_cancelRequested = true;
    m_download.CancelDownload();
}

void QueueRunner::StartDownloading()
{
    try {
        if (m_currentView == "About")
            m_screen.SetMovieVariable("_root.downloadBtnTab", "1");
    } catch (...) {
        logPassedOver("Showing the download tab");
    }
    QDir().mkdir(QString::fromStdString(m_downloadFolder));

    m_cancelRequested = false;
    m_downloading = true;
    emit runStarted();
    // Whatever happens below, the run ends with Downloading clear.
    const auto ended = qScopeGuard([this] {
        m_following = false;
        m_hasCurrentRow = false;
        m_downloading = false;
        emit runEnded();
    });

    const int bound = m_list.upperBound();
    int i = 0;
    // After a transfer the run may go on past the bound, to items added meanwhile.
    bool pastBound = false;
    while ((pastBound || i <= bound) && i < m_list.count()) {
        pastBound = false;
        if (ItemStatus(m_list.at(i).Status).isFinished()) {
            ++i;
            continue;
        }
        followItem(i);
        m_progressFailureLogged = false;
        FindCurrentRow();

        std::string link;
        try {
            link = ProcessItem(m_currentIndex);
        } catch (const std::exception& failure) {
            // The page could not be kept, or the server's answer could not be read.
            if (DownloadItem* item = currentItem()) {
                explainFailure(failure.what());
                setCurrentStatus(*item, Error);
            }
            link = "-1";
        }
        // A page fetch that the cancel stopped has left "ERROR", which the item must not show.
        if (m_cancelRequested) {
            endCurrentCancelled();
            break;
        }
        refreshList();

        DownloadItem* item = currentItem();
        if (!item || item->Status == Error) {
            i = positionAfterCurrent();
            continue;
        }

        // A file that this run finished for another item is never replaced by this one.
        if (std::string name = nameFreeOfOtherItems(item->FileName, item->Video_URL);
            name != item->FileName) {
            item->FileName = std::move(name);
            refreshList();
            item = currentItem();
            if (!item) {
                i = positionAfterCurrent();
                continue;
            }
        }
        const std::string path = localPath(item->FileName);
        const std::string address = item->Video_URL;
        m_download.setUrl(link);
        m_download.setLocalFile(path);
        FindCurrentRow();

        // The transfer goes into a temporary file; only an item that ends Complete puts it in
        // the place of whatever the folder held under that name, which otherwise stays.
        m_download.setHoldCompletedFile(true);
        const auto undecided = qScopeGuard([this] {
            m_download.discardLocalFile();
            m_download.setHoldCompletedFile(false);
        });
        // False after DownloadError or a cancel; a local file that cannot be written throws.
        bool transferred = false;
        std::string failure;
        try {
            transferred = m_download.StartDownload();
            if (!transferred)
                failure = "The video could not be downloaded: " + m_resolver.sPageResult()
                    + (m_download.failureDetail().empty() ? "" : " (" + m_download.failureDetail() + ")");
        } catch (const std::exception& error) {
            failure = error.what();
        }

        if (m_cancelRequested) {
            endCurrentCancelled();
            break;
        }
        item = currentItem();
        if (item) {
            if (failure.empty())
                failure = answerFailure(*item);
            if (failure.empty()) {
                try {
                    m_download.commitLocalFile();
                    m_finishedFiles.insert_or_assign(path, address);
                } catch (const std::exception& error) {
                    failure = error.what();
                }
            }
            if (!failure.empty())
                explainFailure(failure);
            setCurrentStatus(*item, failure.empty() ? Complete : Error);
            refreshList();
        }

        i = positionAfterCurrent();
        if (i - 1 < m_list.upperBound())
            pastBound = true;
    }
}

std::string QueueRunner::answerFailure(const DownloadItem& item) const
{
    // An error page or an empty answer that the server sent in place of the video is no video.
    if (const long code = m_download.statusCode(); !statusCanBeTheFile(code))
        return "The server answered the video's address with status " + std::to_string(code);
    // A body that ended with the connection is whole only when it is as long as announced.
    const qint64 announced = m_download.announcedLength();
    if (announced >= 0 && !m_download.bodyHadOwnLength() && m_download.bytesReceived() != announced)
        return "The server announced " + std::to_string(announced) + " bytes and sent "
            + std::to_string(m_download.bytesReceived());
    if (sizeTextMeansFailure(item.FileSize))
        return "The server did not confirm the video file";
    return {};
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

void QueueRunner::explainFailure(const std::string& reason)
{
    try {
        m_screen.explainFailure(reason);
    } catch (...) {
        // The item's status says enough.
        logPassedOver("Explaining a failure");
    }
}

void QueueRunner::endCurrentCancelled()
{
    if (DownloadItem* item = currentItem()) {
        setCurrentStatus(*item, Cancelled);
        refreshList();
    }
}

std::string QueueRunner::ProcessItem(int position)
{
    if (!m_following || position != m_currentIndex)
        followItem(position);
    DownloadItem* item = currentItem();
    if (!item)
        return "-1";
    setCurrentStatus(*item, "Preparing (0%)");
    refreshList();

    item = currentItem();
    if (!item)
        return "-1";
    // The list may be rebuilt while the page is fetched, so the resolver gets its own copy.
    std::string address = item->Video_URL;
    const std::string link = m_resolver.GetDownloadLink(address);

    item = currentItem();
    if (!item)
        return "-1";
    if (link == "-1") {
        setCurrentStatus(*item, Error);
        item->FileName = "Un supported link";
        return "-1";
    }
    if (link == "0") {
        item->FileName = "Process failed.";
        setCurrentStatus(*item, Error);
        setCurrentAddress(*item, NoVideoMessage);
        return "-1";
    }
    if (link == "-2") {
        explainFailure(m_resolver.failureReason());
        setCurrentStatus(*item, Error);
        return "-1";
    }

    const FileNameInfo info = GetFileNameAndSize(link, GetSiteId(item->Video_URL));
    item = currentItem();
    if (!item)
        return link;
    // The server said it has no such file: asking for it again would only fetch its error page.
    if (const long code = m_download.informationStatus(); code == 404 || code == 410) {
        item->FileSize = info.SizeText;
        explainFailure("The server says the video is not there (status " + std::to_string(code) + ")");
        setCurrentStatus(*item, Error);
        return "-1";
    }
    // A name that the user typed meanwhile stays.
    if (item->FileName == AutoDetect)
        item->FileName = info.FileName;
    item->FileSize = info.SizeText;
    return link;
}

FileNameInfo QueueRunner::GetFileNameAndSize(const std::string& link, SiteId siteId)
{
    m_download.setUrl(link);
    m_download.RequestInformation();

    FileNameInfo info;
    info.SizeText = FormatSize(m_download.FileSize());
    if (m_download.FileSize() == -1 && m_download.FileExists())
        info.SizeText = "0";
    info.FileName = filenamerule::deriveFileName(link, m_download.RemoteFileName(), siteId);
    return info;
}

void QueueRunner::FindCurrentRow()
{
    m_hasCurrentRow = false;
    try {
        m_screen.forgetCurrentRow();
        bool moved = false;
        if (locateCurrentItem(moved))
            m_hasCurrentRow = m_screen.findCurrentRow(m_currentIndex + 1);
    } catch (...) {
        // No row: progress goes to the next rebuild of the view.
        logPassedOver("Finding the current row");
    }
}

void QueueRunner::followItem(int position)
{
    const DownloadItem& item = m_list.at(position);
    m_currentIndex = position;
    m_currentUrl = item.Video_URL;
    m_currentStatus = item.Status;
    m_following = true;
    m_currentGone = false;
}

DownloadItem* QueueRunner::locateCurrentItem(bool& moved)
{
    moved = false;
    if (!m_following || m_currentGone)
        return nullptr;
    const auto isCurrent = [this](const DownloadItem& item) {
        return item.Video_URL == m_currentUrl && item.Status == m_currentStatus;
    };
    if (m_currentIndex >= 0 && m_currentIndex < m_list.count() && isCurrent(m_list.at(m_currentIndex)))
        return &m_list.at(m_currentIndex);
    moved = true;
    for (int position = 0; position < m_list.count(); ++position) {
        if (isCurrent(m_list.at(position))) {
            m_currentIndex = position;
            return &m_list.at(position);
        }
    }
    // Removed: the item that now holds its place is where the run goes on.
    m_currentGone = true;
    return nullptr;
}

DownloadItem* QueueRunner::currentItem()
{
    bool moved = false;
    DownloadItem* item = locateCurrentItem(moved);
    if (moved)
        FindCurrentRow();
    return item;
}

int QueueRunner::positionAfterCurrent() const
{
    // An item removed together with others before it leaves no trace of where it
    // stood, so the walk starts again from the top, passing over finished items.
    return m_currentGone ? 0 : m_currentIndex + 1;
}

void QueueRunner::setCurrentStatus(DownloadItem& item, std::string status)
{
    item.Status = std::move(status);
    m_currentStatus = item.Status;
}

void QueueRunner::setCurrentAddress(DownloadItem& item, std::string address)
{
    item.Video_URL = std::move(address);
    m_currentUrl = item.Video_URL;
}

void QueueRunner::onTmrDownloadTick()
{
    m_tmrDownload.stop();
    ToggleDownloading();
}

void QueueRunner::onDownloadComplete()
{
    if (!m_resolver.bFetchingPage())
        return;
    if (DownloadItem* item = currentItem())
        setCurrentStatus(*item, "Start Downloading...");
}

void QueueRunner::onDownloadProgress(qint64 lProgress)
{
    if (m_cancelRequested)
        m_download.CancelDownload();
    try {
        DownloadItem* item = currentItem();
        if (!item)
            return;
        if (m_resolver.bFetchingPage()) {
            std::string status = lProgress <= 100 ? "Preparing (" + std::to_string(lProgress) + "%)"
                                                  : std::string("Preparing...");
            // An unchanged text is not written again.
            if (status == item->Status)
                return;
            setCurrentStatus(*item, std::move(status));
            if (m_hasCurrentRow)
                m_screen.showCurrentRowStatus(item->Status);
            refreshList();
            return;
        }
        if (item->FileSize == "0") {
            std::string status = FormatSize(static_cast<float>(lProgress)) + "so far..";
            if (status == item->Status)
                return;
            setCurrentStatus(*item, std::move(status));
        } else {
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, lProgress).ptr;
            const std::string_view status(digits, static_cast<std::size_t>(end - digits));
            if (status == item->Status)
                return;
            setCurrentStatus(*item, std::string(status));
        }
        if (m_hasCurrentRow)
            m_screen.showCurrentRowStatus(item->Status);
    } catch (...) {
        // Progress is shown where it can be; a failure that every piece repeats is said once an item.
        if (!m_progressFailureLogged)
            logPassedOver("Showing progress");
        m_progressFailureLogged = true;
    }
}
