#pragma once

// The user's operations on the download list.

#include "queue/DownloadItem.h"

#include <functional>
#include <string>
#include <vector>

class DownloadList;
class ListGrid;
class QueueRunner;
class QueueScreen;

class ListCommands {
public:
    ListCommands(DownloadList& list, QueueScreen& screen, QueueRunner& runner);

    // What a batch of addresses did to the list.
    struct Added {
        int added = 0;
        int alreadyListed = 0;
        // Beyond the list's 32,767 items.
        int leftOut = 0;
        // Added as "Link is not supported".
        int unsupported = 0;
    };

    // Appends the address as it is: "Waiting" for a supported service (and for any address
    // while the runner's Any Site is on), "Link is not supported" otherwise, which the
    // screen is told with the switch that would take it. An address already in the list is not added again,
    // which the screen is told.
    void AddUrlToList(const std::string& address);
    // Appends every address of the batch in order, as AddUrlToList does, with one refresh of
    // the view at the end. Addresses already listed, or left out because the list is full,
    // are told to the screen once for the batch.
    Added AddUrlsToList(const std::vector<std::string>& addresses);

    // Puts each "ERROR" or "Cancelled" item at these positions (0-based) back to "Waiting"
    // for the run to take: a run going on comes back for it, else a run starts. Its file name
    // stays, but for one that the list gave in place of a file's ("Process failed."), which
    // is found again; a part kept by its transfer stays to be continued. Other items are left
    // as they are. The number of items put back.
    int RetryItems(const std::vector<int>& positions);
    // RetryItems for every "ERROR" item.
    int RetryFailed();

    // The commands on what the grid shows and selects. They know an item by the
    // ItemId of the row that shows it and need no run: a run finds its item again
    // by itself. Each ends with the grid's refresh but SelectAll, and the two
    // that can empty the list make the next refresh lay the grid out in full.

    // Removes the items whose status is "Complete".
    static void ClearCompleted(DownloadList& list, ListGrid& grid);
    // What a removal asks of its caller.
    struct Removal {
        // Whether an item holds an unfinished download (a part with data in it).
        std::function<bool(const DownloadItem&)> holdsUnfinished;
        // Asks the user, who answers now or later: true to go on. An answer that comes after
        // the list or the grid has gone must not be passed on.
        std::function<void(const std::string& question, std::function<void(bool yes)> answered)> ask;
        // Sees each item just before it goes.
        std::function<void(const DownloadItem&)> removed;
    };
    // Removes every item of which the grid shows a cell or the row selected. When any of
    // them holds an unfinished download, the user is asked once first, and a No removes
    // nothing; waiting, complete and failed items go without a question. A Yes removes the
    // items of the selection asked about that are still in the list then, wherever they
    // have moved and whatever they have come to.
    static void RemoveSelected(DownloadList& list, ListGrid& grid, const Removal& removal = {});
    // The question before removing items, unfinished of which hold an unfinished download.
    static std::string removalQuestion(int items, int unfinished);
    // Selects every row; the grid is not refreshed.
    static void SelectAll(ListGrid& grid);
    // Moves the item of the first selected cell, and that one only.
    static void MoveSelectedUp(DownloadList& list, ListGrid& grid);
    static void MoveSelectedDown(DownloadList& list, ListGrid& grid);

private:
    // The items of these ids that are in the list still go, and the grid follows.
    static void removeItems(DownloadList& list, ListGrid& grid, const std::vector<ItemId>& going,
        const std::function<void(const DownloadItem&)>& removed);

    DownloadList& m_list;
    QueueScreen& m_screen;
    QueueRunner& m_runner;
};
