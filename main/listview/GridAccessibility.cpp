/*
 * Presents the download grid to screen readers as a table whose corner, headers and cells are
 * objects of their own. Once install has registered the factory, Qt gets a GridAccessible for the
 * grid, which makes a part when its position is first asked for and keeps the part's id for later
 * requests. The parts copy no data: they read model, headers and geometry through the view when
 * asked. modelChange drops the kept parts when the table's shape changes and announces new
 * statuses when data changes. install must run before Qt first makes an interface for the grid,
 * because Qt keeps that one.
 */
#include "listview/GridAccessibility.h"

#include "queue/ItemStatus.h"
#include "queue/ListGrid.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>
#include <QWindow>

namespace {

// What the status text of a cell makes of it for a reader.
struct StatusReading {
    // Prepared or transferred: the cell is read as a progress bar.
    bool progress = false;
    // Its percentage, where the transfer knows it.
    bool percentKnown = false;
    // Means something only while percentKnown is true; otherwise it stays 0 and must not be read
    // as no progress.
    int percent = 0;
};

// The status is read as the grid paints it: a number is the bar, and its percentage the value.
StatusReading readStatus(const QModelIndex& index)
{
    // Cells of other columns give an empty reading, so a file name that happens to be a number is
    // never taken for a bar.
    if (!index.isValid() || index.column() != ListGrid::StatusColumn)
        return {};
    // The kind is worked out anew from the shown text at each call, so role, value and value
    // interface follow the status without the cell storing anything.
    const ItemStatus status(index.data(Qt::DisplayRole).toString().toStdString());
    switch (status.kind()) {
    case ItemStatus::Kind::Number:
        return { true, true, status.percent() };
    case ItemStatus::Kind::PageFetch:
    case ItemStatus::Kind::BytesSoFar:
        // A bar without a percentage: the cell still has the progress bar role, but offers no
        // value interface, so a reader is not told a false 0.
        return { true, false, 0 };
    default:
        return {};
    }
}

// A cell's text for a reader: the records' spoken text where they give one ("22 %"), else
// the text shown.
QString spokenText(const QModelIndex& index)
{
    // The models give this role for a status with a percentage and leave it empty for other cells,
    // which then fall back to the shown text.
    const QString spoken = index.data(Qt::AccessibleTextRole).toString();
    return spoken.isEmpty() ? index.data(Qt::DisplayRole).toString() : spoken;
}

QRect onScreen(const QWidget* widget, const QRect& local)
{
    // Only the corner needs mapping, as the size is the same in both systems. The rectangle must
    // be in the coordinates of the widget passed: the viewport for cells and sections, the view
    // itself for the corner.
    return QRect(widget->mapToGlobal(local.topLeft()), local.size());
}

// A part of the grid without an object of its own: a cell, a header's section, the corner.
class GridPart : public QAccessibleInterface {
public:
    explicit GridPart(QTableView* view)
        : m_view(view)
    {
    }

    // With no QObject behind it, Qt cannot find a part by object; it is known by the id it gets
    // when registered.
    QObject* object() const override { return nullptr; }
    // The handle belongs to the top-level window and is null until that window has a native one.
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        // Asks Qt for the view's interface, which brings back the GridAccessible already kept for
        // it.
        return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override { }

protected:
    // Turns null when the view is destroyed, so a part that a reader still holds answers as
    // invalid instead of reaching into a dead widget.
    QPointer<QTableView> m_view;
};

class CornerPart : public GridPart {
public:
    using GridPart::GridPart;

    bool isValid() const override { return m_view; }
    QString text(QAccessible::Text) const override { return {}; }
    QRect rect() const override
    {
        if (!m_view)
            return {};
        // The corner lies in the view itself, inside its frame, and not in a viewport. With a
        // frame of 1, a row header 20 wide and a column header 24 high, it is 20 by 24 at (1, 1).
        return onScreen(m_view,
            QRect(m_view->frameWidth(), m_view->frameWidth(), m_view->verticalHeader()->width(),
                m_view->horizontalHeader()->height()));
    }
    QAccessible::Role role() const override { return QAccessible::Pane; }
    QAccessible::State state() const override { return {}; }
};

class HeaderPart : public GridPart {
public:
    // The section is the model's column or row number, not its place on screen.
    HeaderPart(QTableView* view, int section, Qt::Orientation orientation)
        : GridPart(view)
        , m_section(section)
        , m_orientation(orientation)
    {
    }

    int section() const { return m_section; }
    Qt::Orientation orientation() const { return m_orientation; }

    bool isValid() const override
    {
        // Checked on each use, since rows can leave the model while a reader still holds the
        // header of one.
        if (!m_view || !m_view->model())
            return false;
        const int sections
            = m_orientation == Qt::Horizontal ? m_view->model()->columnCount() : m_view->model()->rowCount();
        return m_section >= 0 && m_section < sections;
    }
    QString text(QAccessible::Text what) const override
    {
        if (what != QAccessible::Name || !isValid())
            return {};
        // A blank caption has a spoken name of its own.
        const QAbstractItemModel* model = m_view->model();
        const QString spoken = model->headerData(m_section, m_orientation, Qt::AccessibleTextRole).toString();
        return spoken.isEmpty() ? model->headerData(m_section, m_orientation, Qt::DisplayRole).toString()
                                : spoken;
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // The local variable hides the method of the same name, hence the explicit this.
        const QHeaderView* header = this->header();
        // The position already accounts for scrolling and is relative to the header's viewport, so
        // that viewport does the mapping below.
        const int at = header->sectionViewportPosition(m_section);
        const QRect local = m_orientation == Qt::Horizontal
            ? QRect(at, 0, header->sectionSize(m_section), header->height())
            : QRect(0, at, header->width(), header->sectionSize(m_section));
        return onScreen(header->viewport(), local);
    }
    QAccessible::Role role() const override
    {
        return m_orientation == Qt::Horizontal ? QAccessible::ColumnHeader : QAccessible::RowHeader;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        // isValid has to come first: header() goes through m_view without testing it.
        if (isValid() && (header()->isHidden() || header()->isSectionHidden(m_section)))
            state.invisible = true;
        return state;
    }

private:
    QHeaderView* header() const
    {
        return m_orientation == Qt::Horizontal ? m_view->horizontalHeader() : m_view->verticalHeader();
    }

    int m_section;
    Qt::Orientation m_orientation;
};

class CellPart : public GridPart, public QAccessibleTableCellInterface, public QAccessibleValueInterface {
public:
    CellPart(QTableView* view, const QModelIndex& index)
        : GridPart(view)
        , m_index(index)
    {
    }

    // False once the records that held the cell are gone or replaced.
    bool isValid() const override
    {
        // A persistent index stays valid in its old model after the view is given another one, so
        // the two models are compared as well.
        return m_view && m_index.isValid() && m_view->model() == m_index.model();
    }
    // The pointer leaves as void*, so it must first be cast to the exact base asked for: the bases
    // lie at different addresses within the object.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        // A value only while there is one to read.
        if (type == QAccessible::ValueInterface && isValid() && readStatus(m_index).percentKnown)
            return static_cast<QAccessibleValueInterface*>(this);
        return nullptr;
    }

    QString text(QAccessible::Text what) const override
    {
        if (!isValid())
            return {};
        switch (what) {
        case QAccessible::Name:
            return spokenText(m_index);
        case QAccessible::Description:
            return m_index.data(Qt::AccessibleDescriptionRole).toString();
        case QAccessible::Value:
            // A bar without a percentage has a value here too, its status text, although it has no
            // value interface.
            return readStatus(m_index).progress ? spokenText(m_index) : QString();
        default:
            return {};
        }
    }
    QRect rect() const override
    {
        // visualRect answers in the viewport's coordinates, so the viewport maps it to the screen.
        return isValid() ? onScreen(m_view->viewport(), m_view->visualRect(m_index)) : QRect();
    }
    QAccessible::Role role() const override
    {
        // The role of one cell changes over time: a progress bar while the item is prepared or
        // transferred, a plain cell once the status is another text.
        return isValid() && readStatus(m_index).progress ? QAccessible::ProgressBar : QAccessible::Cell;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        // A row scrolled out of sight or hidden has no part of its rectangle within the viewport.
        if (!m_view->viewport()->rect().intersects(m_view->visualRect(m_index)))
            state.offscreen = true;
        const QAbstractItemView::SelectionMode mode = m_view->selectionMode();
        if (mode != QAbstractItemView::NoSelection) {
            state.selectable = true;
            // In the other selecting modes, such as single selection, both flags stay false and
            // only selectable is set.
            state.multiSelectable = mode == QAbstractItemView::MultiSelection;
            state.extSelectable = mode == QAbstractItemView::ExtendedSelection;
        }
        state.selected = isSelected();
        state.focusable = true;
        state.focused = m_view->hasFocus() && m_view->currentIndex() == m_index;
        // Taken from the model's flags, which allow editing in the file name column alone.
        state.editable = m_index.flags().testFlag(Qt::ItemIsEditable);
        state.readOnly = !state.editable;
        return state;
    }

    // The cell in its table.
    bool isSelected() const override
    {
        return isValid() && m_view->selectionModel() && m_view->selectionModel()->isSelected(m_index);
    }
    // Handed to the asker, as Qt's cells do: the asker registers them to let them go.
    QList<QAccessibleInterface*> columnHeaderCells() const override
    {
        if (!isValid())
            return {};
        // A fresh object, not the one that child() keeps for this header; indexOfChild still finds
        // its position, because it compares section and orientation and not pointers.
        return { new HeaderPart(m_view, m_index.column(), Qt::Horizontal) };
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override
    {
        if (!isValid())
            return {};
        return { new HeaderPart(m_view, m_index.row(), Qt::Vertical) };
    }
    // Follows the row when the model moves it, and gives -1 once the index is invalid.
    int columnIndex() const override { return m_index.column(); }
    int rowIndex() const override { return m_index.row(); }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    // The percentage, read only.
    QVariant currentValue() const override
    {
        const StatusReading status = isValid() ? readStatus(m_index) : StatusReading();
        // An empty variant means there is no percentage to tell, which differs from a known 0.
        return status.percentKnown ? QVariant(status.percent) : QVariant();
    }
    // Does nothing, as the percentage is a result of the transfer and not a setting.
    void setCurrentValue(const QVariant&) override { }
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    // Persistent, so the cell stays with its item when rows are inserted, removed or moved;
    // child() therefore checks that a kept cell still sits at its position.
    QPersistentModelIndex m_index;
};

// The grid: its children row by row, as the view numbers them in its focus events: first
// the corner and the columns' headers, then each row's header and its cells.
class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit GridAccessible(QTableView* view)
        : QAccessibleWidget(view, QAccessible::Table)
    {
    }
    // The parts are registered with Qt, which would keep them after the grid's interface has gone.
    ~GridAccessible() override { forgetChildren(); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The extra row and column hold the headers: 2 rows of 5 columns make 3 * 6 = 18 children.
    // Without a model there are none, which lets child() use the model unchecked after its range
    // test.
    int childCount() const override { return view()->model() ? (rowCount() + 1) * (columnCount() + 1) : 0; }
    QAccessibleInterface* child(int position) const override
    {
        if (position < 0 || position >= childCount())
            return nullptr;
        // With 5 columns the width is 6. Position 0 gives row -1 and column -1, the corner; 4
        // gives row -1, column 3, a column header; 6 gives row 0, column -1, a row header; and 10
        // gives row 0, column 3, a cell.
        const int width = columnCount() + 1;
        const int row = position / width - 1;
        const int column = position % width - 1;
        if (const auto kept = m_children.constFind(position); kept != m_children.cend()) {
            QAccessibleInterface* known = QAccessible::accessibleInterface(*kept);
            // A kept part is reused only while it is alive, valid and still at this place. After a
            // move its index may have followed the item to another row, and the reader would hear
            // the wrong cell.
            if (known && known->isValid() && sitsAt(known, row, column))
                return known;
            QAccessible::deleteAccessibleInterface(*kept);
            m_children.remove(position);
        }
        QAccessibleInterface* made = nullptr;
        if (row < 0 && column < 0)
            made = new CornerPart(view());
        else if (row < 0)
            made = new HeaderPart(view(), column, Qt::Horizontal);
        else if (column < 0)
            made = new HeaderPart(view(), row, Qt::Vertical);
        else
            made = new CellPart(view(), view()->model()->index(row, column));
        // Registering hands the part to Qt's cache; only the id is kept here, and deleting by that
        // id destroys the part.
        m_children.insert(position, QAccessible::registerAccessibleInterface(made));
        return made;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // The inverse of child(): with a width of 6, the cell in row 0, column 3 is 1 * 6 + 3 + 1
        // = 10 and the header of row 0 is 6. A part that is no longer valid, or is not of this
        // grid's kinds, gives -1.
        const int width = columnCount() + 1;
        if (const auto* cell = dynamic_cast<const CellPart*>(child); cell && cell->isValid())
            return (cell->rowIndex() + 1) * width + cell->columnIndex() + 1;
        if (const auto* header = dynamic_cast<const HeaderPart*>(child); header && header->isValid())
            return header->orientation() == Qt::Horizontal ? header->section() + 1
                                                           : (header->section() + 1) * width;
        if (dynamic_cast<const CornerPart*>(child))
            return 0;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Only cells are found by a point; where the view has no index there is no child.
        const QModelIndex under = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return under.isValid() ? cellAt(under.row(), under.column()) : nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        const QModelIndex current = view()->currentIndex();
        return current.isValid() ? cellAt(current.row(), current.column()) : nullptr;
    }

    // The table.
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        // The column must be tested here, as child() sees only the sum: with 5 columns, row 0 and
        // column 5 would give 12, the header of row 1.
        if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
            return nullptr;
        return child((row + 1) * (columnCount() + 1) + column + 1);
    }
    QString columnDescription(int column) const override
    {
        return view()->model() ? view()->model()->headerData(column, Qt::Horizontal).toString() : QString();
    }
    QString rowDescription(int row) const override
    {
        return view()->model() ? view()->model()->headerData(row, Qt::Vertical).toString() : QString();
    }
    // The numbering of the children rests on this count, so a change of columns makes every kept
    // position out of date.
    int columnCount() const override { return view()->model() ? view()->model()->columnCount() : 0; }
    int rowCount() const override { return view()->model() ? view()->model()->rowCount() : 0; }

    int selectedCellCount() const override
    {
        return selection() ? static_cast<int>(selection()->selectedIndexes().size()) : 0;
    }
    QList<QAccessibleInterface*> selectedCells() const override
    {
        QList<QAccessibleInterface*> cells;
        if (selection()) {
            for (const QModelIndex& index : selection()->selectedIndexes())
                cells.append(cellAt(index.row(), index.column()));
        }
        return cells;
    }
    int selectedColumnCount() const override { return static_cast<int>(selectedColumns().size()); }
    // Qt counts a row as selected only when all its cells are, so one selected cell raises
    // selectedCellCount but not this number.
    int selectedRowCount() const override { return static_cast<int>(selectedRows().size()); }
    QList<int> selectedColumns() const override
    {
        QList<int> columns;
        if (selection()) {
            // Lists a column only if it is selected in every row, which happens when the whole
            // list is selected, although selectColumn refuses.
            for (const QModelIndex& index : selection()->selectedColumns())
                columns.append(index.column());
        }
        return columns;
    }
    QList<int> selectedRows() const override
    {
        QList<int> rows;
        if (selection()) {
            for (const QModelIndex& index : selection()->selectedRows())
                rows.append(index.row());
        }
        return rows;
    }
    bool isColumnSelected(int column) const override
    {
        return selection() && selection()->isColumnSelected(column, QModelIndex());
    }
    bool isRowSelected(int row) const override
    {
        return selection() && selection()->isRowSelected(row, QModelIndex());
    }
    // Adds the row to what is selected already; it does not clear the other rows.
    bool selectRow(int row) override { return selectLine(row, QItemSelectionModel::Select); }
    bool unselectRow(int row) override { return selectLine(row, QItemSelectionModel::Deselect); }
    // The grid never selects a whole column: the next Delete would empty the list.
    bool selectColumn(int) override { return false; }
    bool unselectColumn(int) override { return false; }

    void modelChange(QAccessibleTableModelChangeEvent* event) override
    {
        // Any other kind of change can shift the numbering: a row inserted at the top gives each
        // position below it another item.
        if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged) {
            // Rows came or went: the cells are made again as they are asked for.
            forgetChildren();
            return;
        }
        // Only a range that takes in the status column is announced. A changed file name alone is
        // not, while a change across a whole row is.
        if (event->firstColumn() > ListGrid::StatusColumn || event->lastColumn() < ListGrid::StatusColumn)
            return;
        // The runner writes one status at a time; wider changes are told for the cells a
        // reader has asked for.
        for (int row = std::max(0, event->firstRow()); row <= event->lastRow() && row < rowCount(); ++row) {
            const int position = (row + 1) * (columnCount() + 1) + ListGrid::StatusColumn + 1;
            // A change of one row is told even if its cell was never asked for, and child() makes
            // it then. In a wider change a cell is told only if it was made before, which avoids
            // making one for each row of a long list.
            if (event->firstRow() != event->lastRow() && !m_children.contains(position))
                continue;
            tellStatus(child(position));
        }
    }

private:
    // The cast holds because the constructor takes nothing but a QTableView.
    QTableView* view() const { return static_cast<QTableView*>(widget()); }
    // Null without a model, so the selection methods test it before use.
    QItemSelectionModel* selection() const { return view()->model() ? view()->selectionModel() : nullptr; }

    static bool sitsAt(const QAccessibleInterface* part, int row, int column)
    {
        // Headers and the corner pass at once: they hold fixed numbers and have no index that
        // could follow an item elsewhere.
        const auto* cell = dynamic_cast<const CellPart*>(part);
        return !cell || (cell->rowIndex() == row && cell->columnIndex() == column);
    }

    bool selectLine(int row, QItemSelectionModel::SelectionFlag how)
    {
        if (!selection() || row < 0 || row >= rowCount())
            return false;
        const QAbstractItemModel* model = view()->model();
        // Spans the first to the last column, so that Qt counts the row as wholly selected and
        // isRowSelected agrees.
        selection()->select(QItemSelection(model->index(row, 0), model->index(row, columnCount() - 1)), how);
        return true;
    }

    // A bar's new value, or a status's new text, for a reader who follows the cell.
    static void tellStatus(QAccessibleInterface* cell)
    {
        if (!cell)
            return;
        // Present only while the percentage is known: a step from 21 to 22 is sent as a value
        // change with 22, whereas a status in words is sent as a changed name, which the reader
        // then fetches through text().
        if (QAccessibleValueInterface* value = cell->valueInterface()) {
            QAccessibleValueChangeEvent changed(cell, value->currentValue());
            QAccessible::updateAccessibility(&changed);
            return;
        }
        QAccessibleEvent renamed(cell, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&renamed);
    }

    void forgetChildren()
    {
        for (const QAccessible::Id id : std::as_const(m_children))
            QAccessible::deleteAccessibleInterface(id);
        // The ids are dead after the loop; with the table emptied, child() makes new parts on the
        // next request.
        m_children.clear();
    }

    // The children made so far, by position.
    mutable QHash<int, QAccessible::Id> m_children;
};

QAccessibleInterface* gridAccessible(const QString& className, QObject* object)
{
    // Qt tries the name of the object's class and then those of its base classes, so a class
    // derived from DownloadGrid matches too. For other objects the null result leaves the choice
    // to Qt's other factories.
    if (className == QLatin1String("DownloadGrid") && object && object->isWidgetType())
        if (auto* view = qobject_cast<QTableView*>(object))
            return new GridAccessible(view);
    return nullptr;
}

} // namespace

namespace gridaccessibility {

void install()
{
    // A static local is initialised once, so repeated calls register the factory a single time.
    static const bool installed = [] {
        QAccessible::installFactory(&gridAccessible);
        return true;
    }();
    (void)installed;
}

} // namespace gridaccessibility
