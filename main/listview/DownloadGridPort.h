#pragma once

// The download grid's rows, items and selection as the list commands use them,
// over the QTableView; and the grid's one-line scrolling and placement for the
// window.

#include "queue/ListGrid.h"

#include <QItemSelection>
#include <QRect>
#include <functional>

class DownloadGrid;
class QModelIndex;

class DownloadGridPort : public ListGrid {
public:
    // refresh makes sure the grid shows the list; forgetFormat makes the next one lay the grid out in full.
    DownloadGridPort(DownloadGrid& grid, std::function<void()> refresh, std::function<void()> forgetFormat);

    int firstRow() const override;
    int lastRow() const override;
    bool hasSibling(int row, Sibling which) const override;
    int sibling(int row, Sibling which) const override;
    ItemId itemOf(int row) const override;
    // The text that a cell shows.
    std::string cellText(Cell cell) const;
    bool isRowSelected(int row) const override;
    void setRowSelected(int row, bool selected) override;
    bool isCellSelected(Cell cell) const override;
    void setCellSelected(Cell cell, bool selected) override;
    std::vector<Cell> selectedCells() const override;
    void refresh() override;
    void forgetFormat() override;

    // Selection writes from holdSelection() to releaseSelection() reach the grid
    // as one change, or at the first read of the selection in between. Qt's
    // selection model compares its whole selection at every change, so row by
    // row a select all of a long list took a minute.
    void holdSelection();
    void releaseSelection();

    // One line toward the first row (direction < 0) or the last (> 0).
    void scrollOneLine(int direction);
    void setPlacement(const QRect& geometry);
    void setVisible(bool visible);
    // In front of its siblings, the face among them.
    void bringToFront();

private:
    int rowCount() const;
    QModelIndex indexOf(Cell cell) const;
    void changeSelection(const QModelIndex& first, const QModelIndex& last, bool selected);
    // Hands the held writes to the grid.
    void flushSelection() const;

    DownloadGrid& m_grid;
    std::function<void()> m_refresh;
    std::function<void()> m_forgetFormat;
    bool m_holding = false;
    // Writes not yet handed to the grid, all of one kind.
    mutable QItemSelection m_held;
    mutable bool m_heldSelects = true;
};
