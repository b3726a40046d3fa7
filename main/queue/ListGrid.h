#pragma once

// The download grid as the list commands see it: rows in order, the item that
// each row shows, the selection of rows and cells, and the grid's refresh from
// the list. Rows are numbered from 0 in grid order; -1 is no row. Plain C++,
// so that the commands stay free of the widgets.

#include "queue/DownloadItem.h"

#include <vector>

class ListGrid {
public:
    // The cells of a row, by position.
    enum Column { IdColumn = 0, UrlColumn = 1, FileNameColumn = 2, StatusColumn = 3, FileSizeColumn = 4 };
    enum class Sibling { Next, Previous };

    struct Cell {
        int row;
        int column;
        bool operator==(const Cell&) const = default;
    };

    virtual ~ListGrid() = default;

    virtual int firstRow() const = 0;
    virtual int lastRow() const = 0;
    virtual bool hasSibling(int row, Sibling which) const = 0;
    virtual int sibling(int row, Sibling which) const = 0;

    // The item that the row shows; None for a row that shows none.
    virtual ItemId itemOf(int row) const = 0;

    virtual bool isRowSelected(int row) const = 0;
    virtual void setRowSelected(int row, bool selected) = 0;
    virtual bool isCellSelected(Cell cell) const = 0;
    virtual void setCellSelected(Cell cell, bool selected) = 0;
    // The selected cells, row by row from the first, each row's from the left.
    virtual std::vector<Cell> selectedCells() const = 0;

    // Shows the list as it is now.
    virtual void refresh() = 0;
    // The next refresh lays the grid out in full, as for its first rows.
    virtual void forgetFormat() = 0;
};
