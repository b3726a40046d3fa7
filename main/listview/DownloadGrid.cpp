#include "listview/DownloadGrid.h"

#include "listview/GridAccessibility.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <numeric>

DownloadGrid::DownloadGrid(QWidget* parent)
    : QTableView(parent)
{
    setObjectName("DownloadGrid");
    // A reader hears a transfer's status as a progress bar with its value.
    gridaccessibility::install();
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    // A click on a column's header selects nothing: a whole column selected would make the
    // next Delete take every item.
    horizontalHeader()->setSectionsClickable(false);
}

void DownloadGrid::bind(QAbstractItemModel* model)
{
    // Has to come before setModel(), while the old model's column widths can still be read.
    keepLayout();
    QItemSelectionModel* oldSelection = selectionModel();
    setModel(model);
    // The view leaves the old selection model to its owner, which is the grid.
    if (oldSelection && oldSelection != selectionModel())
        delete oldSelection;
    applyLayout();
    emit layoutReady();
}

void DownloadGrid::setColumnLayout(const QList<Column>& columns, int designedWidth)
{
    m_layout = columns;
    m_growingWeights.clear();
    m_growingBase.clear();
    m_growingSet.clear();
    for (const int column : std::as_const(m_growing)) {
        const int width = column >= 0 && column < m_layout.size() ? m_layout[column].width : 0;
        m_growingWeights.push_back(width);
        m_growingBase.push_back(width);
        m_growingSet.push_back(width);
    }
    // A window made larger before the list had rows: the growing columns take that width too.
    m_fittedWidth = width();
    shareGain(width() - designedWidth, false);
    applyLayout();
}

void DownloadGrid::keepLayout()
{
    // Widths that the user has dragged are part of the layout.
    fitGrowingColumns();
    QAbstractItemModel* current = model();
    if (!current || current->columnCount() != m_layout.size())
        return;
    for (int column = 0; column < m_layout.size(); ++column)
        m_layout[column].width = columnWidth(column);
}

void DownloadGrid::resizeEvent(QResizeEvent* event)
{
    fitGrowingColumns();
    QTableView::resizeEvent(event);
}

void DownloadGrid::fitGrowingColumns()
{
    // From the width the columns were fitted to, whenever this runs: a hidden grid gets its
    // resize events late.
    const int gained = width() - m_fittedWidth;
    m_fittedWidth = width();
    if (gained != 0)
        shareGain(m_gained + gained, true);
}

void DownloadGrid::shareGain(int gained, bool toView)
{
    m_gained = gained;
    const qint64 weights = std::accumulate(m_growingWeights.cbegin(), m_growingWeights.cend(), qint64(0));
    if (weights <= 0)
        return;
    // Without a binding the layout itself follows.
    const QAbstractItemModel* current = model();
    const bool bound = toView && current && current->columnCount() == m_layout.size();
    int handed = 0;
    for (qsizetype i = m_growing.size() - 1; i >= 0; --i) {
        const int column = m_growing[i];
        if (column < 0 || column >= m_layout.size())
            continue;
        // The first column's share is what the others leave, so that the shares add up.
        const int share
            = i == 0 ? gained - handed : static_cast<int>(qint64(gained) * m_growingWeights[i] / weights);
        handed += share;
        // What the user dragged the column by since it was last fitted is the column's own.
        const int now = bound ? columnWidth(column) : m_layout[column].width;
        m_growingBase[i] += now - m_growingSet[i];
        m_growingSet[i] = std::max(MinimumGrowingWidth, m_growingBase[i] + share);
        if (bound)
            setColumnWidth(column, m_growingSet[i]);
        else
            m_layout[column].width = m_growingSet[i];
    }
}

void DownloadGrid::applyLayout()
{
    QAbstractItemModel* current = model();
    if (!current || current->columnCount() != m_layout.size())
        return;
    for (int column = 0; column < m_layout.size(); ++column) {
        // The captions go into the model, so a newly bound one has to be given them again.
        current->setHeaderData(column, Qt::Horizontal, m_layout[column].caption);
        setColumnWidth(column, m_layout[column].width);
    }
}

bool DownloadGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Refused, the double click activates the row.
    if (trigger == DoubleClicked && m_activatedByDoubleClick && m_activatedByDoubleClick(index.row()))
        return false;
    // A row's name is its one cell that edits: F2 or a double click anywhere on the row opens it.
    if ((trigger == EditKeyPressed || trigger == DoubleClicked) && index.isValid()
        && !(index.flags() & Qt::ItemIsEditable)) {
        for (int column = 0; column < index.model()->columnCount(); ++column) {
            if (const QModelIndex name = index.siblingAtColumn(column); name.flags() & Qt::ItemIsEditable)
                return QTableView::edit(name, trigger, event);
        }
    }
    return QTableView::edit(index, trigger, event);
}

void DownloadGrid::keyPressEvent(QKeyEvent* event)
{
    // While a name is edited, its line edit has the keys; these are the grid's.
    if (event->matches(QKeySequence::SelectAll)) {
        emit selectAllRequested();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        emit copyRequested();
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Menu && modifiers == Qt::NoModifier)
        || (event->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
        openRowMenuAtCurrentCell();
        return;
    }
    if (event->key() == Qt::Key_Delete && modifiers == Qt::NoModifier) {
        emit removeSelectedRequested();
        return;
    }
    if (modifiers == Qt::ControlModifier && event->key() == Qt::Key_R) {
        emit retryRequested();
        return;
    }
    if (modifiers == Qt::ControlModifier && event->key() == Qt::Key_Up) {
        emit moveUpRequested();
        return;
    }
    if (modifiers == Qt::ControlModifier && event->key() == Qt::Key_Down) {
        emit moveDownRequested();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DownloadGrid::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() != QContextMenuEvent::Mouse) {
        openRowMenuAtCurrentCell();
        return;
    }
    // A right click on a row outside the selection chooses that row, as a file manager does.
    const QModelIndex under = indexAt(viewport()->mapFromGlobal(event->globalPos()));
    if (!under.isValid())
        return;
    if (!selectionModel()->isSelected(under))
        selectionModel()->setCurrentIndex(under, QItemSelectionModel::ClearAndSelect);
    emit rowMenuRequested(event->globalPos());
}

void DownloadGrid::openRowMenuAtCurrentCell()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    if (!selectionModel()->isSelected(current))
        selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
    scrollTo(current);
    const QRect cell = visualRect(current);
    emit rowMenuRequested(viewport()->mapToGlobal(QPoint(cell.left() + cell.height() / 2, cell.bottom())));
}

void DownloadGrid::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    if (model() && model()->rowCount() > 0)
        return;
    // A scroll area paints its contents on the viewport, so the painter is opened there and not on
    // the grid.
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    painter.setFont(font());
    const QRect area = viewport()->rect().adjusted(24, 0, -24, 0);
    painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, QString::fromLatin1(EmptyListHint));
}
