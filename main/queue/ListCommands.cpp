/*
 * Turns the user's commands into changes to the download list, then has the view redrawn to match.
 * Adding and retrying use the held list, screen and runner: the items change first, the view is
 * refreshed, a run under way finds its row again, and a retry ends by calling on the runner.
 * Clearing, removing and moving need only the list and grid passed in. Removing and moving go from
 * selected cells to rows to item ids, because an id still names its item after positions have
 * shifted.
 */
#include "queue/ListCommands.h"

#include "queue/DownloadList.h"
#include "queue/ItemTexts.h"
#include "queue/ListGrid.h"
#include "queue/QueueLog.h"
#include "queue/QueueRunner.h"
#include "queue/QueueScreen.h"
#include "resolve/SiteTable.h"

#include <QString>
#include <algorithm>
#include <utility>

namespace {

// The items that the rows show, each once, in the order of the rows given.
std::vector<ItemId> itemsOfRows(const ListGrid& grid, const std::vector<ListGrid::Cell>& cells)
{
    std::vector<ItemId> items;
    int last = -1;
    for (const ListGrid::Cell& cell : cells) {
        // The cells come row by row, so comparing with the previous row is enough: cells in rows
        // 2, 2 and 5 look up two items.
        if (cell.row == last)
            continue;
        last = cell.row;
        if (const ItemId id = grid.itemOf(cell.row); id != ItemId::None)
            items.push_back(id);
    }
    // std::unique drops only neighbouring repeats, so the sort must come first; the ids leave in
    // ascending order.
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
    return items;
}

void finishRemoval(DownloadList& list, ListGrid& grid)
{
    // forgetFormat acts on the next refresh, so it has to come before the one below.
    if (list.IsListEmpty())
        grid.forgetFormat();
    grid.refresh();
}

template <typename Move> void moveFirstSelected(const DownloadList& list, ListGrid& grid, Move move)
{
    const std::vector<ListGrid::Cell> selected = grid.selectedCells();
    if (!selected.empty()) {
        // The list's moves count from 1 while rowOf counts from 0: the item at position 0 is
        // passed on as 1. A negative position means there is nothing to move.
        if (const int position = list.rowOf(grid.itemOf(selected.front().row)); position >= 0)
            move(position + 1);
    }
    grid.refresh();
}

} // namespace

// All three are kept by reference and must outlive this object.
ListCommands::ListCommands(DownloadList& list, QueueScreen& screen, QueueRunner& runner)
    : m_list(list)
    , m_screen(screen)
    , m_runner(runner)
{
}

void ListCommands::AddUrlToList(const std::string& address)
{
    AddUrlsToList({ address });
}

ListCommands::Added ListCommands::AddUrlsToList(const std::vector<std::string>& addresses)
{
    Added result;
    for (const std::string& address : addresses) {
        // Checked against the list as it grows, so an address given twice in one batch is added
        // once and then counted as already listed. A listed address is never counted as left out,
        // even when the list is full.
        if (m_list.contains(address)) {
            ++result.alreadyListed;
            continue;
        }
        const bool unsupported = GetSiteId(address) == site::Unsupported && !m_runner.anySite();
        const bool appended = unsupported
            ? m_list.AddItem(address, itemtexts::Error, ItemState::unsupported(), itemtexts::UnknownSize)
            : m_list.AddItem(address, itemtexts::AutoDetect, ItemState::waiting(), itemtexts::UnknownSize);
        ++(appended ? result.added : result.leftOut);
        // These are counted within added, not beside it: three appended addresses, one of them
        // unsupported, give added 3 and unsupported 1.
        if (appended && unsupported)
            ++result.unsupported;
    }
    // At most one of these two notices is shown, and left-out addresses come first. Repeats are
    // mentioned only when nothing was added: two new and one listed address give no notice.
    if (result.leftOut > 0) {
        const std::string text = std::to_string(result.leftOut)
            + (result.leftOut == 1 ? " address was" : " addresses were")
            + " left out: the list holds at most " + std::to_string(DownloadList::MaxItems) + " items";
        qCWarning(lcQueue).noquote() << QString::fromStdString(text);
        m_screen.showNotice(text);
    } else if (result.added == 0 && result.alreadyListed > 0) {
        m_screen.showNotice(result.alreadyListed == 1
                ? std::string("Already in the list")
                : std::to_string(result.alreadyListed) + " addresses already in the list");
    }
    if (result.unsupported > 0)
        m_screen.showNotSupported(result.unsupported);
    // Every add refreshes the view, as the single add always has.
    m_screen.refreshList();
    // The refresh rebuilt the rows; the run's row reference must follow.
    if (m_runner.Downloading())
        m_runner.FindCurrentRow();
    return result;
}

int ListCommands::RetryItems(const std::vector<int>& positions)
{
    int retried = 0;
    for (const int position : positions) {
        if (position < 0 || position >= m_list.count())
            continue;
        if (!m_list.at(position).state.isRetryable())
            continue;
        // A name the list gave in place of a file's: the retried item looks for its own.
        if (itemtexts::namesNoFile(m_list.at(position).FileName))
            m_list.setFileName(position, itemtexts::AutoDetect);
        m_list.setState(position, ItemState::waiting());
        ++retried;
    }
    // With nothing put back, the view stays as it is and the runner is not called.
    if (retried == 0)
        return 0;
    m_screen.refreshList();
    if (m_runner.Downloading())
        m_runner.FindCurrentRow();
    // Comes last, so that the runner finds the items already waiting.
    m_runner.takeAgain();
    return retried;
}

int ListCommands::RetryFailed()
{
    // Cancelled items are not gathered here, though RetryItems accepts them.
    std::vector<int> failed;
    for (int position = 0; position < m_list.count(); ++position) {
        if (m_list.at(position).state.phase == ItemPhase::Failed)
            failed.push_back(position);
    }
    return RetryItems(failed);
}

void ListCommands::ClearCompleted(DownloadList& list, ListGrid& grid)
{
    if (grid.lastRow() == -1)
        return;
    // The ids are gathered first, so that the list is not changed while it is being walked.
    std::vector<ItemId> complete;
    for (const DownloadItem& item : list.items()) {
        if (item.state.phase == ItemPhase::Complete)
            complete.push_back(item.id);
    }
    list.removeItems(complete);
    finishRemoval(list, grid);
}

std::string ListCommands::removalQuestion(int items, int unfinished)
{
    // A single item is taken to be the unfinished one, as RemoveSelected asks only when unfinished
    // is above 0. For more, (3, 3) gives "their unfinished downloads" and (5, 2) "the unfinished
    // downloads of 2 of them".
    if (items == 1)
        return "Remove 1 item and its unfinished download?";
    const std::string removed = "Remove " + std::to_string(items) + " items and ";
    if (unfinished >= items)
        return removed + "their unfinished downloads?";
    if (unfinished == 1)
        return removed + "the unfinished download of one of them?";
    return removed + "the unfinished downloads of " + std::to_string(unfinished) + " of them?";
}

void ListCommands::RemoveSelected(DownloadList& list, ListGrid& grid, const Removal& removal)
{
    if (grid.lastRow() == -1)
        return;
    // The items of every row with a cell selected; a row selected as a row has all its cells so.
    std::vector<ItemId> going = itemsOfRows(grid, grid.selectedCells());
    // Without both callbacks, as with the default Removal, the items go unasked.
    if (removal.holdsUnfinished && removal.ask) {
        const int unfinished = static_cast<int>(std::count_if(going.begin(), going.end(), [&](ItemId id) {
            const DownloadItem* item = list.findItem(id);
            return item && removal.holdsUnfinished(*item);
        }));
        if (unfinished > 0) {
            const std::string question = removalQuestion(static_cast<int>(going.size()), unfinished);
            // The answer may come after this call has returned, so the ids and the removed
            // callback are held by value. The list and grid are held by reference and must still
            // exist then.
            removal.ask(
                question, [&list, &grid, going = std::move(going), removed = removal.removed](bool yes) {
                    if (yes)
                        removeItems(list, grid, going, removed);
                });
            return;
        }
    }
    removeItems(list, grid, going, removal.removed);
}

void ListCommands::removeItems(DownloadList& list, ListGrid& grid, const std::vector<ItemId>& going,
    const std::function<void(const DownloadItem&)>& removed)
{
    list.removeItems(going, removed);
    finishRemoval(list, grid);
}

void ListCommands::SelectAll(ListGrid& grid)
{
    // Ends at once when there is no first row, and asks for a sibling only where there is one.
    for (int row = grid.firstRow(); row != -1; row
         = grid.hasSibling(row, ListGrid::Sibling::Next) ? grid.sibling(row, ListGrid::Sibling::Next) : -1)
        grid.setRowSelected(row, true);
}

void ListCommands::MoveSelectedUp(DownloadList& list, ListGrid& grid)
{
    moveFirstSelected(list, grid, [&list](int id) { list.MoveItemUp(id); });
}

void ListCommands::MoveSelectedDown(DownloadList& list, ListGrid& grid)
{
    moveFirstSelected(list, grid, [&list](int id) { list.MoveItemDown(id); });
}
