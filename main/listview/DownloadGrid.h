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
    // designedWidth: the growing columns take what the grid has more or less than that.
    void setColumnLayout(const QList<Column>& columns, int designedWidth);
    QList<Column> columnLayout() const { return m_layout; }
    // The columns that take what the grid gains or loses in width, so that the columns keep
    // filling it, each in proportion to its width in the layout (the first also takes what
    // does not divide evenly); none by default. Set before the layout that they are to fit.
    void setGrowingColumns(QList<int> columns) { m_growing = std::move(columns); }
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
    void fitGrowingColumns();
    // Gives the growing columns their shares of a gain of gained pixels over the layout's
    // widths: in the view's columns, or in the layout alone.
    void shareGain(int gained, bool toView);

    // The narrowest that a growing column becomes when the grid narrows.
    static constexpr int MinimumGrowingWidth = 40;

    QList<Column> m_layout;
    QList<int> m_growing;
    // Each growing column's width in the layout, which weighs its share of the grid's gain;
    // its width without a gain (the layout's, and what the user dragged it by); and the
    // width it was last given. Shares of the whole gain: a window made larger and smaller
    // again gives the columns back their widths to the pixel.
    QList<int> m_growingWeights;
    QList<int> m_growingBase;
    QList<int> m_growingSet;
    int m_gained = 0;
    std::function<bool(int row)> m_activatedByDoubleClick;
    // The grid's width that the columns' widths were last fitted to.
    int m_fittedWidth = 0;
};

// What the grid shows while the list is empty.
inline constexpr char EmptyListHint[]
    = "The list is empty. Paste the address of a video page above and press Enter, or copy one while "
      "the clipboard is watched.";
