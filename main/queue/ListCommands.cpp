#include "queue/ListCommands.h"

#include "queue/DownloadList.h"
#include "queue/ItemTexts.h"
#include "queue/ListGrid.h"
#include "queue/QueueLog.h"
#include "queue/QueueRunner.h"
#include "queue/QueueScreen.h"
#include "resolve/SiteTable.h"

#include <QString>
#include <charconv>
#include <cstdint>
#include <optional>

namespace {

// The ID that a row's first cell shows; none when the cell shows no number.
std::optional<std::int16_t> rowId(const ListGrid& grid, int row)
{
    const std::string text = grid.cellText({ row, ListGrid::IdColumn });
    std::int16_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return id;
}

// Calls act for each row from the last to the first. Removing an item renumbers
// only the items after it, so the IDs of the rows still to come stay right
// although the grid is not rebuilt on the way.
template <typename Act> void walkBackwards(const ListGrid& grid, Act act)
{
    for (int row = grid.lastRow(); row != -1; row = grid.hasSibling(row, ListGrid::Sibling::Previous)
             ? grid.sibling(row, ListGrid::Sibling::Previous)
             : -1)
        act(row);
}

void removeRow(DownloadList& list, const ListGrid& grid, int row)
{
    if (const std::optional<std::int16_t> id = rowId(grid, row))
        list.RemoveItem(*id);
}

void finishRemoval(DownloadList& list, ListGrid& grid)
{
    if (list.IsListEmpty())
        grid.forgetFormat();
    grid.refresh();
}

template <typename Move> void moveFirstSelected(ListGrid& grid, Move move)
{
    const std::vector<ListGrid::Cell> selected = grid.selectedCells();
    if (!selected.empty()) {
        if (const std::optional<std::int16_t> id = rowId(grid, selected.front().row))
            move(*id);
    }
    grid.refresh();
}

} // namespace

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
        if (m_list.contains(address)) {
            ++result.alreadyListed;
            continue;
        }
        const bool unsupported = GetSiteId(address) == site::Unsupported && !m_runner.anySite();
        const bool appended = unsupported
            ? m_list.AddItem(address, itemtexts::Error, ItemState::unsupported(), itemtexts::UnknownSize)
            : m_list.AddItem(address, itemtexts::AutoDetect, ItemState::waiting(), itemtexts::UnknownSize);
        ++(appended ? result.added : result.leftOut);
        if (appended && unsupported)
            ++result.unsupported;
    }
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
    if (retried == 0)
        return 0;
    m_screen.refreshList();
    if (m_runner.Downloading())
        m_runner.FindCurrentRow();
    m_runner.takeAgain();
    return retried;
}

int ListCommands::RetryFailed()
{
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
    walkBackwards(grid, [&](int row) {
        if (grid.cellText({ row, ListGrid::StatusColumn }) == itemtexts::Complete)
            removeRow(list, grid, row);
    });
    finishRemoval(list, grid);
}

std::string ListCommands::removalQuestion(int items, int unfinished)
{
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
    const auto itemOf = [&](int row) -> const DownloadItem* {
        const std::optional<std::int16_t> id = rowId(grid, row);
        return id && *id >= 1 && *id <= list.count() ? &list.at(*id - 1) : nullptr;
    };
    const std::vector<ListGrid::Cell> selected = grid.selectedCells();
    if (removal.holdsUnfinished && removal.confirm) {
        // The rows that go: those with a cell selected, and those selected as rows.
        std::vector<bool> going(static_cast<std::size_t>(grid.lastRow() + 1), false);
        for (const ListGrid::Cell& cell : selected) {
            if (cell.row >= 0 && cell.row < static_cast<int>(going.size()))
                going[static_cast<std::size_t>(cell.row)] = true;
        }
        int items = 0;
        int unfinished = 0;
        walkBackwards(grid, [&](int row) {
            if (!going[static_cast<std::size_t>(row)] && !grid.isRowSelected(row))
                return;
            if (const DownloadItem* item = itemOf(row)) {
                ++items;
                unfinished += removal.holdsUnfinished(*item) ? 1 : 0;
            }
        });
        if (unfinished > 0 && !removal.confirm(removalQuestion(items, unfinished)))
            return;
    }

    // A row with any cell selected gets its address cell selected too, so
    // that one test below finds every such row.
    // Each row is marked once, and only when it is not yet, because every
    // change of a large selection costs the grid a comparison of the whole.
    int marked = -1;
    for (auto cell = selected.rbegin(); cell != selected.rend(); ++cell) {
        if (cell->row == marked)
            continue;
        marked = cell->row;
        const ListGrid::Cell address { cell->row, ListGrid::UrlColumn };
        if (!grid.isCellSelected(address))
            grid.setCellSelected(address, true);
    }

    walkBackwards(grid, [&](int row) {
        if (grid.isRowSelected(row) || grid.isCellSelected({ row, ListGrid::UrlColumn })) {
            if (removal.removed) {
                if (const DownloadItem* item = itemOf(row))
                    removal.removed(*item);
            }
            removeRow(list, grid, row);
        }
    });
    finishRemoval(list, grid);
}

void ListCommands::SelectAll(ListGrid& grid)
{
    for (int row = grid.firstRow(); row != -1; row
         = grid.hasSibling(row, ListGrid::Sibling::Next) ? grid.sibling(row, ListGrid::Sibling::Next) : -1)
        grid.setRowSelected(row, true);
}

void ListCommands::MoveSelectedUp(DownloadList& list, ListGrid& grid)
{
    moveFirstSelected(grid, [&list](int id) { list.MoveItemUp(id); });
}

void ListCommands::MoveSelectedDown(DownloadList& list, ListGrid& grid)
{
    moveFirstSelected(grid, [&list](int id) { list.MoveItemDown(id); });
}
