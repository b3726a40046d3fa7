#pragma once

// Takes the items of the download list one after another through link
// resolution and transfer. A run is synchronous: StartDownloading returns when
// the run has ended, while the transfer component keeps the message loop
// running, so commands, timers and the component's events run in between.

#include "queue/FileNameInfo.h"
#include "resolve/SiteTable.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <string>
#include <unordered_map>

class Download;
struct DownloadItem;
class DownloadList;
class LinkResolver;
class QueueScreen;

class QueueRunner : public QObject {
    Q_OBJECT
public:
    using ConnectivityCheck = std::function<bool()>;

    static constexpr char StartCaption[] = "Start Downloading";
    static constexpr char StopCaption[] = "Stop Downloading";

    // isConnected answers IsConnected(); the system's own check when not given.
    QueueRunner(DownloadList& list, Download& download, LinkResolver& resolver, QueueScreen& screen,
        ConnectivityCheck isConnected = {}, QObject* parent = nullptr);

    // Starts a run when idle, asks to cancel it when running.
    void ToggleDownloading();
    // The run; called by the toggle only.
    void StartDownloading();
    // Resolves the item at position and asks the server for the file's name and size; the
    // video file's address, or "-1" when resolution failed. Throws when the ParseFile cannot
    // be kept or the server's answer cannot be read (ParseFileError, DownloadFailure).
    std::string ProcessItem(int position);
    // Asks the server about link: the local file name and the size text. Throws DownloadFailure
    // when the answer cannot be read.
    FileNameInfo GetFileNameAndSize(const std::string& link, SiteId siteId);
    // Locates the current item's row again, after the list view was rebuilt.
    void FindCurrentRow();
    // Gives the running run up at once, without a question: the program is closing. The
    // item being worked on ends as a confirmed cancel ends it.
    void abandonRun();
    bool IsConnected() const;

    // One-shot, 200 ms: a start asked for inside an event begins from its tick.
    QTimer& tmrDownload() { return m_tmrDownload; }

    bool Downloading() const { return m_downloading; }
    bool CancelRequested() const { return m_cancelRequested; }
    int CurrentIndex() const { return m_currentIndex; }
    bool hasCurrentRow() const { return m_hasCurrentRow; }
    // "Start Downloading" when idle, "Stop Downloading" while running.
    const std::string& toggleCaption() const { return m_toggleCaption; }

    void setCurrentView(std::string view) { m_currentView = std::move(view); }
    const std::string& CurrentView() const { return m_currentView; }
    void setDownloadFolder(std::string folder) { m_downloadFolder = std::move(folder); }
    const std::string& DownloadFolder() const { return m_downloadFolder; }
    // The download folder and a file name, joined by one "/".
    std::string localPath(const std::string& fileName) const;

signals:
    // A run begins: Downloading is set.
    void runStarted();
    // The run has ended and Downloading is clear again.
    void runEnded();

private:
    void onDownloadComplete();
    void onDownloadProgress(qint64 lProgress);
    void onTmrDownloadTick();

    void setToggle(const char* caption);
    void setMovieVariables(std::initializer_list<const char*> names, const char* value);
    void refreshList();
    void explainFailure(const std::string& reason);
    // Why the answer that the transfer completed with is not the video; empty when it is.
    std::string answerFailure(const DownloadItem& item) const;
    // name, or name numbered " (2)", " (3)"... when this program finished a file of that
    // name in the folder for an item other than the one at address.
    std::string nameFreeOfOtherItems(const std::string& name, const std::string& address) const;

    // The item being processed is followed by its address and the status that the
    // runner gave it last, so that removals and moves during a run never send its
    // texts to another item. Null when it has left the list.
    DownloadItem* currentItem();
    DownloadItem* locateCurrentItem(bool& moved);
    void followItem(int position);
    void setCurrentStatus(DownloadItem& item, std::string status);
    void setCurrentAddress(DownloadItem& item, std::string address);
    // The run stops at a confirmed cancel: its item shows "Cancelled".
    void endCurrentCancelled();

    // Where the walk goes on after the current item.
    int positionAfterCurrent() const;

    DownloadList& m_list;
    Download& m_download;
    LinkResolver& m_resolver;
    QueueScreen& m_screen;
    ConnectivityCheck m_isConnected;
    QTimer m_tmrDownload;

    bool m_downloading = false;
    bool m_cancelRequested = false;
    int m_currentIndex = 0;
    bool m_hasCurrentRow = false;
    std::string m_toggleCaption = StartCaption;
    std::string m_currentView;
    std::string m_downloadFolder;

    bool m_following = false;
    bool m_currentGone = false;
    std::string m_currentUrl;
    std::string m_currentStatus;

    // Local path of every file that a run finished, with the address of its item.
    std::unordered_map<std::string, std::string> m_finishedFiles;
    bool m_progressFailureLogged = false;
};
