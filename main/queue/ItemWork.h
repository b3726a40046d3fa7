#pragma once

// The steps of one item under way, on its lane: its link resolved (from what
// was prepared for it, or now), its video asked about, transferred to its file
// (a stream of many pieces joined into one), and its verdict, "Complete" or
// "ERROR". What the item shares with its run comes in a RunContext; the work
// holds nothing of its own, so the run makes one for a lane where it needs it.

#include "queue/FileNameInfo.h"
#include "resolve/SiteTable.h"
#include "transfer/TransferRequest.h"

#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct DownloadItem;
class DownloadList;
class ItemRequestHeaders;
struct ItemLane;
class QueueScreen;
class RunFiles;
class RunMeter;

class ItemWork {
public:
    // The run's settings that its items follow.
    struct Settings {
        // How many items the run keeps under way at once.
        int simultaneous = 1;
        bool continueParts = true;
        bool anySite = false;
        std::string userAgent;
        std::optional<int> streamHeightLimit;
    };
    // What every item's work shares with its run.
    struct RunContext {
        DownloadList& list;
        QueueScreen& screen;
        RunMeter& meter;
        RunFiles& files;
        ItemRequestHeaders& requestHeaders;
        const Settings& settings;
        std::function<bool()> cancelRequested;
        // Where the run is: bytesDone of total of the item's file, of which received came in
        // this transfer (-1: not given).
        std::function<void(std::int64_t bytesDone, std::int64_t total, std::int64_t received)> progress;
        // The item at position has just ended "ERROR".
        std::function<void(int position)> failed;
        // Whether the item holds an unfinished download: a part with data in it.
        std::function<bool(const DownloadItem&)> holdsUnfinished;
    };

    ItemWork(ItemLane& lane, RunContext& run);

    // Resolves the item at position and asks the server for the file's name and size; the
    // video file's address, or "-1" when resolution failed. Throws when the ParseFile cannot
    // be kept or the server's answer cannot be read (ParseFileError, DownloadFailure).
    std::string ProcessItem(int position);
    // Asks the server about link: the local file name and the size text. Throws DownloadFailure
    // when the answer cannot be read.
    FileNameInfo GetFileNameAndSize(const std::string& link, SiteId siteId);
    // What facts of the answer about link make of the local file name and the size text.
    static FileNameInfo nameAndSize(const std::string& link, const FileInformation& facts, SiteId siteId);
    // Transfers the resolved item to its file (its stream's pieces, for a stream) and gives it its
    // final status; false when the item left the list before its transfer began.
    bool transfer(const std::string& link);
    // status: the server's last answer to the item; the page's when 0.
    void explainFailure(const std::string& reason, long status = 0);
    // The item ends "Complete" or "ERROR", which the run's summary counts.
    void finishCurrent(const char* status);

    // Current sites and their content networks refuse the services' old agent text.
    static constexpr char anySiteAgent[] = "Mozilla/5.0 (X11; Linux x86_64) Tarvik/1.0";
    // The agent text of the requests for the item of address, given the "User Agent" setting
    // (empty: none); empty for the component's own.
    static std::string agentFor(const std::string& address, const std::string& userAgent);

private:
    // Transfers the video file at link; see transfer.
    bool transferCurrent(const std::string& link);
    // The one branch for an item whose answer is a stream of many pieces (an HLS playlist or
    // a DASH manifest, as MediaAnswer tells it): never saved as the video. Ends the item
    // and returns true, as transferCurrent does.
    bool transferStream(const std::string& link);
    void onStreamProgress(qint64 done, qint64 expected, qint64 fetched);
    // Ends the item ERROR: the server said its video is not there (status 404 or 410).
    void explainNotThere(long status);
    // What the head of a video's answer made of its item, where no HEAD asked about it first.
    enum class HeadEnd {
        // Named and sized; path names its file (now, when it named none).
        Taken,
        // The server has no such file.
        NotThere,
        // The answer is a stream of many pieces, which the item goes on with instead.
        Stream,
        // Its name names no file in the download folder: it has ended ERROR.
        Ended,
        // It left the list.
        Left,
    };
    HeadEnd takeHead(const std::string& link, const FileInformation& facts, std::string& path);
    // The item's local path, its name kept clear of files this run finished for other
    // items and of those other items under way write; the files it writes are then taken for
    // it until its transfer ends. nullopt when the item left the list (gone) or its name names
    // no file in the download folder (the item has ended ERROR).
    std::optional<std::string> currentTarget(bool& gone);
    // ProcessItem for an address of no known service, with Any Site on.
    std::string processAnySite(const std::string& address);
    // The item, looked up again (the row too when it moved); null when it left the list.
    const DownloadItem* currentItem();
    // The item's new status, which every screen of the list hears of from the list.
    void showCurrentStatus(const std::string& status);

    ItemLane& m_lane;
    RunContext& m_run;
};
