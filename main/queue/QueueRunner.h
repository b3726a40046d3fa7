#pragma once

// Takes the items of the download list one after another through link
// resolution and transfer. A run is synchronous: StartDownloading returns when
// the run has ended, while the transfer component keeps the message loop
// running, so commands, timers and the component's events run in between.

#include "queue/FileNameInfo.h"
#include "queue/ItemLane.h"
#include "queue/ItemRequestHeaders.h"
#include "queue/ItemWork.h"
#include "queue/RunFiles.h"
#include "queue/RunMeter.h"
#include "queue/RunState.h"
#include "resolve/SiteTable.h"
#include "transfer/TransferRequest.h"

#include <QObject>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class Download;
class DownloadFolderSetting;
struct DownloadItem;
class DownloadList;
class LinkResolver;
class QueueScreen;

class QueueRunner : public QObject {
    Q_OBJECT
public:
    using ConnectivityCheck = std::function<bool()>;

    // isConnected answers IsConnected(); the system's own check when not given.
    QueueRunner(DownloadList& list, Download& download, LinkResolver& resolver, QueueScreen& screen,
        ConnectivityCheck isConnected = {}, QObject* parent = nullptr);

    // Starts a run when idle, asks to cancel it when running.
    void ToggleDownloading();
    // Asks whether to cancel the run; a Yes cancels it, if it still goes then. The run goes on
    // while the question waits. answered, when given, hears the answer after the run acted on
    // it. A question already waiting is not asked again: its answer answers this one too.
    void askToCancel(std::function<void(bool yes)> answered = {});
    // The run; called by the toggle only.
    void StartDownloading();
    // The current item's row: where its id is in the list now; -1 when none is current or it
    // has left the list.
    int FindCurrentRow();
    // Gives the running run up at once, without a question: the program is closing. The
    // item being worked on ends as a confirmed cancel ends it.
    void abandonRun();
    // The user removes item from the list. The item being worked on stops at once, as a
    // confirmed cancel stops it but without ending the run, which goes on with the next
    // item; its part goes as soon as its transfer has let go of it. Another item's part
    // goes now.
    void itemRemoved(const DownloadItem& item);
    // Whether the item holds an unfinished download: a part with data in it.
    bool holdsUnfinishedDownload(const DownloadItem& item) const;
    bool IsConnected() const;
    // Items were put back to "Waiting": the run going on comes back for them before it ends,
    // an idle toggle starts one from tmrDownload's tick. A run winding down from a cancel
    // leaves them for the next start.
    void takeAgain();
    // The video file's address that resolution found for the item of that address, in this
    // process; empty when none was found yet.
    std::string videoAddress(const std::string& address) const;

    // One-shot, 200 ms: a start asked for inside an event begins from its tick.
    QTimer& tmrDownload() { return m_tmrDownload; }

    RunState runState() const { return m_runState; }
    bool Downloading() const { return m_downloading; }
    bool CancelRequested() const { return m_cancelRequested; }
    // What the last run did, or the run going on has done so far.
    RunSummary runSummary() const { return m_meter.summary(m_cancelRequested); }
    int CurrentIndex() const { return m_lane->item.current.position(); }
    // The id of the item that the run works on; None between items and runs.
    ItemId currentId() const { return m_lane->item.current.id(); }

    // The download folder's owner, asked for the folder at every use; it outlives the runner.
    void setDownloadFolder(const DownloadFolderSetting& folder) { m_downloadFolder = &folder; }
    // How many items a run keeps under way at once (1 to 8): one after another by default.
    // A run takes the count as it begins and keeps it to its end; a change during a run holds
    // from the next one.
    void setSimultaneousDownloads(int count);
    // The count of the run under way; between runs, the count the next one takes.
    int simultaneousDownloads() const { return m_settings.simultaneous; }
    // Whether a video's transfer continues the part that an earlier one left (the default),
    // or starts over.
    void setContinueParts(bool continueParts) { m_settings.continueParts = continueParts; }
    // Empty until the owner is set.
    std::string DownloadFolder() const;
    // "Any Site": an address that no service matches is tried as a media file or a page of
    // any site, instead of being unsupported. Off by default.
    void setAnySite(bool on) { m_settings.anySite = on; }
    bool anySite() const { return m_settings.anySite; }
    // The agent text of every request; empty: the services' own, and for any site anySiteAgent.
    void setUserAgent(std::string agent) { m_settings.userAgent = std::move(agent); }
    // The "Quality" setting for streams of many pieces: nullopt for the best, else the
    // tallest picture allowed.
    void setStreamHeightLimit(std::optional<int> limit) { m_settings.streamHeightLimit = limit; }
    // The agent text of any site's requests, and the one for the item of address (see ItemWork).
    static constexpr const char* anySiteAgent = ItemWork::anySiteAgent;
    static std::string agentFor(const std::string& address, const std::string& userAgent)
    {
        return ItemWork::agentFor(address, userAgent);
    }
    // The headers that items from a browser carry on their page, HEAD and video requests.
    ItemRequestHeaders& requestHeaders() { return m_requestHeaders; }
    // The download folder and a file name, joined by one "/".
    std::string localPath(const std::string& fileName) const;

signals:
    // A run begins: Downloading is set.
    void runStarted();
    // The run has ended and Downloading is clear again.
    void runEnded();
    // The item at position has just ended "ERROR".
    void itemFailed(int position);

private:
    // The events of the resolver's page fetch, and of the video's transfer.
    void onPageComplete();
    void onPageProgress(qint64 lProgress);
    void onDownloadProgress(qint64 lProgress);
    void onDownloadRetrying(Download& waiting, qint64 secondsLeft, int retry, int retries);
    // Stops the page fetch or transfer that runs, at once.
    void cancelTransfers();
    void onTmrDownloadTick();
    // Whether the walk goes round the list again, for items put back to "Waiting" meanwhile,
    // which may lie behind it; it then starts at the top.
    bool goRoundAgain(int& i, int& bound);

    void setRunState(RunState state);
    // A confirmed cancel: the run stops at its next look at the request.
    void cancelRun();
    // Removes the part of an item removed while it was worked on, once nothing writes to it.
    void removeDroppedPart();
    // The current item, looked up again (the row too when it moved); null when it left the list.
    const DownloadItem* currentItem();
    // The item's new status, which every screen of the list hears of from the list.
    void showCurrentStatus(const std::string& status);
    // The run stops at a confirmed cancel: its item shows "Cancelled".
    void endCurrentCancelled();
    // Where the run is; bytesDone of total of the current file, when known, of which received
    // came in this transfer (the component's count when not given).
    void showProgress(std::int64_t bytesDone = -1, std::int64_t total = -1, std::int64_t received = -1);

    // The steps of the item on the lane whose work runs now.
    ItemWork work();
    // A lane for one more item at once: a component and a resolver of its own over the
    // queue's setup.
    ItemLane& spareLane();
    // The run hears the events of the lane's page fetcher and transfer component.
    void hear(ItemLane& lane);
    // The run with several items at once: each item's work in a fiber of its own.
    void runSeveral();
    // How the work of one item ended: a cancel ended the run, its transfer ran, or it passed.
    enum class ItemEnd { Cancelled, Transferred, Passed };
    // The work of one item at position, from its page to its end.
    ItemEnd runItem(int position);
    // The speed and time left of every item transferring now, and how many they are.
    void measureTogether(RunProgress& progress) const;

    DownloadList& m_list;
    QueueScreen& m_screen;
    ConnectivityCheck m_isConnected;
    QTimer m_tmrDownload;

    RunState m_runState = RunState::Idle;
    bool m_downloading = false;
    bool m_cancelRequested = false;
    // Items were put back to "Waiting" during the run, possibly behind it.
    bool m_takeAgain = false;
    // Counts the runs: an answer to the cancel question is for the run it asked about.
    unsigned m_runNumber = 0;
    // The cancel question waits for its answer, which these hear too.
    bool m_askingToCancel = false;
    std::vector<std::function<void(bool yes)>> m_cancelWaiters;
    const DownloadFolderSetting* m_downloadFolder = nullptr;
    ItemWork::Settings m_settings;
    ItemRequestHeaders m_requestHeaders;
    std::vector<std::unique_ptr<ItemLane>> m_lanes;
    // The lane whose work runs now.
    ItemLane* m_lane = nullptr;
    // How many items the next run keeps under way at once.
    int m_nextSimultaneous = 1;
    RunFiles m_files;
    // The video file's address found for each item's address.
    std::unordered_map<std::string, std::string> m_videoAddresses;
    RunMeter m_meter;
    ItemWork::RunContext m_run;
};
