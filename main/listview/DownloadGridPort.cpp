/*
 * Carries out grid operations given by row and column on a DownloadGrid, asking it for its current
 * model each time, so that a rebinding needs no notice here. Without a model the grid counts as
 * having no rows, and lookups give an invalid index, no item or empty text. Selection writes
 * gather as ranges in m_held and go to the view's selection model at once, or, after
 * holdSelection(), together at releaseSelection(). Selection reads send the held writes first, so
 * they see what was written before them.
 */
#include "listview/DownloadGridPort.h"

#include "listview/DownloadGrid.h"
#include "listview/DownloadListModel.h"

#include <QItemSelectionModel>
#include <QScrollBar>
#include <algorithm>
#include <utility>

DownloadGridPort::DownloadGridPort(
    DownloadGrid& grid, std::function<void()> refresh, std::function<void()> forgetFormat)
    : m_grid(grid)
    , m_refresh(std::move(refresh))
    , m_forgetFormat(std::move(forgetFormat))
{
}

int DownloadGridPort::rowCount() const
{
    return m_grid.model() ? m_grid.model()->rowCount() : 0;
}

QModelIndex DownloadGridPort::indexOf(Cell cell) const
{
    return m_grid.model() ? m_grid.model()->index(cell.row, cell.column) : QModelIndex();
}

int DownloadGridPort::firstRow() const
{
    // -1 stands for no row; lastRow() gives the same for an empty grid, as 0 - 1.
    return rowCount() > 0 ? 0 : -1;
}

int DownloadGridPort::lastRow() const
{
    return rowCount() - 1;
}

bool DownloadGridPort::hasSibling(int row, Sibling which) const
{
    return sibling(row, which) != -1;
}

int DownloadGridPort::sibling(int row, Sibling which) const
{
    // Checked before stepping: from row -1 the next would be 0, which may be a real row.
    if (row < 0 || row >= rowCount())
        return -1;
    const int other = which == Sibling::Next ? row + 1 : row - 1;
    // Of three rows, the next after row 2 would be 3, so the answer is -1.
    return other >= 0 && other < rowCount() ? other : -1;
}

ItemId DownloadGridPort::itemOf(int row) const
{
    const QVariant id = indexOf({ row, IdColumn }).data(DownloadListModel::ItemIdRole);
    return id.isValid() ? static_cast<ItemId>(id.toULongLong()) : ItemId::None;
}

std::string DownloadGridPort::cellText(Cell cell) const
{
    return indexOf(cell).data(Qt::DisplayRole).toString().toStdString();
}

bool DownloadGridPort::isRowSelected(int row) const
{
    flushSelection();
    const QItemSelectionModel* selection = m_grid.selectionModel();
    // True only when the whole row is selected; some of its cells are not enough.
    return selection && row >= 0 && row < rowCount() && selection->isRowSelected(row, {});
}

void DownloadGridPort::setRowSelected(int row, bool selected)
{
    if (row < 0 || row >= rowCount())
        return;
    changeSelection(indexOf({ row, 0 }), indexOf({ row, m_grid.model()->columnCount() - 1 }), selected);
}

bool DownloadGridPort::isCellSelected(Cell cell) const
{
    flushSelection();
    const QItemSelectionModel* selection = m_grid.selectionModel();
    const QModelIndex index = indexOf(cell);
    return selection && index.isValid() && selection->isSelected(index);
}

void DownloadGridPort::setCellSelected(Cell cell, bool selected)
{
    const QModelIndex index = indexOf(cell);
    if (index.isValid())
        changeSelection(index, index, selected);
}

void DownloadGridPort::changeSelection(const QModelIndex& first, const QModelIndex& last, bool selected)
{
    if (!m_grid.selectionModel())
        return;
    // The held ranges share one direction, so a write the other way sends them first. Row 2
    // selected and then deselected thus ends deselected.
    if (!m_held.isEmpty() && m_heldSelects != selected)
        flushSelection();
    // Rows one below the other become one range, which keeps later reads short.
    if (!m_held.isEmpty() && m_held.last().bottom() + 1 == first.row()
        && m_held.last().left() == first.column() && m_held.last().right() == last.column())
        m_held.last() = QItemSelectionRange(m_held.last().topLeft(), last);
    else
        m_held.select(first, last);
    // Set only after the flush above, which still needs the old direction.
    m_heldSelects = selected;
    if (!m_holding)
        flushSelection();
}

void DownloadGridPort::flushSelection() const
{
    if (m_held.isEmpty())
        return;
    // Emptied before the selection model is told: its signals may lead back into a read here,
    // which must not send the same ranges again.
    QItemSelection held;
    held.swap(m_held);
    // A write held across a rebinding belongs to records that are gone.
    if (QItemSelectionModel* selection = m_grid.selectionModel();
        selection && held.first().model() == m_grid.model())
        selection->select(held, m_heldSelects ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

void DownloadGridPort::holdSelection()
{
    // A flag and not a count: after two holds, the first release ends both.
    m_holding = true;
}

void DownloadGridPort::releaseSelection()
{
    m_holding = false;
    flushSelection();
}

std::vector<ListGrid::Cell> DownloadGridPort::selectedCells() const
{
    flushSelection();
    std::vector<Cell> cells;
    const QItemSelectionModel* selection = m_grid.selectionModel();
    if (!selection)
        return cells;
    // The selection model keeps the order of selecting; the grid's is by row and column.
    for (const QModelIndex& index : selection->selectedIndexes())
        cells.push_back({ index.row(), index.column() });
    // Cells (1,0), (0,2), (0,1) come out as (0,1), (0,2), (1,0).
    std::sort(cells.begin(), cells.end(),
        [](const Cell& a, const Cell& b) { return a.row != b.row ? a.row < b.row : a.column < b.column; });
    return cells;
}

void DownloadGridPort::refresh()
{
    // Calling an empty std::function would throw.
    if (m_refresh)
        m_refresh();
}

void DownloadGridPort::forgetFormat()
{
    if (m_forgetFormat)
        m_forgetFormat();
}

void DownloadGridPort::scrollOneLine(int direction)
{
    if (direction == 0)
        return;
    // Only the sign counts: -5 scrolls up a single step, as -1 does.
    m_grid.verticalScrollBar()->triggerAction(
        direction < 0 ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd);
}

void DownloadGridPort::setPlacement(const QRect& geometry)
{
    m_grid.setGeometry(geometry);
}

void DownloadGridPort::setVisible(bool visible)
{
    m_grid.setVisible(visible);
}

void DownloadGridPort::bringToFront()
{
    m_grid.raise();
}
