#pragma once

// The grid that shows the download list: cells are selected one by one
// (Shift and Ctrl extend, a row's header selects the row, a column's header
// nothing), the file name is edited in place (F2 or a double click; Enter
// commits, Escape cancels), and the list's keys ask for the list commands and
// the row menu. A new binding keeps the column layout that the grid has, when
// the new model has the same columns.

#include <QList>
#include <QString>
#include <QTableView>
#include <functional>

class GridDelegate;

class DownloadGrid : public QTableView {
    Q_OBJECT
public:
    struct Column {
        QString caption;
        int width;
    };

    // The grid's width where the window's default layout places it (the face's gridPlace: the
    // window's 630 pixels less 58 of margins): the width that the format's column widths are
    // made for, which leaves room beside the columns for the row handles and the scroll bar.
    static constexpr int DesignedWidth = 572;

    explicit DownloadGrid(QWidget* parent = nullptr);

    // Binds the grid to model, or to nothing; the layout carries over.
    void bind(QAbstractItemModel* model);
    // The layout for this binding and the following ones, its widths made for a grid of
    // designedWidth: the growing column takes what the grid has more or less than that.
    void setColumnLayout(const QList<Column>& columns, int designedWidth);
    QList<Column> columnLayout() const { return m_layout; }
    // The column that takes what the grid gains or loses in width, so that the columns
    // keep filling it; -1 for none. Set before the layout that it is to fit.
    void setGrowingColumn(int column) { m_growing = column; }
    // The public edit(index), beside the override below.
    using QTableView::edit;
    // Whether a cell's editor is open.
    bool isEditing() const { return state() == EditingState; }
    // Rows whose double click activates them (activated()) instead of editing the cell.
    void setActivatedByDoubleClick(std::function<bool(int row)> test)
    {
        m_activatedByDoubleClick = std::move(test);
    }

signals:
    void selectAllRequested();
    void removeSelectedRequested();
    void moveUpRequested();
    void moveDownRequested();
    void copyRequested();
    void retryRequested();
    // The row menu is asked for at globalPos: by the mouse over a row, or by the keyboard
    // for the current cell.
    void rowMenuRequested(const QPoint& globalPos);
    // Raised by every binding, once the model is in place.
    void layoutReady();

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // An empty list says what to do.
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void openRowMenuAtCurrentCell();
    void applyLayout();
    void keepLayout();
    void fitGrowingColumn();

    // The narrowest that the growing column becomes when the grid narrows.
    static constexpr int MinimumGrowingWidth = 40;

    QList<Column> m_layout;
    int m_growing = -1;
    std::function<bool(int row)> m_activatedByDoubleClick;
    // The grid's width that the columns' widths were last fitted to.
    int m_fittedWidth = 0;
};

// What the grid shows while the list is empty.
inline constexpr char EmptyListHint[]
    = "The list is empty. Paste the address of a video page above and press Enter, or copy one while "
      "the clipboard is watched.";
