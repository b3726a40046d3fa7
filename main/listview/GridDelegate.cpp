#include "listview/GridDelegate.h"

#include "face/ThemeColours.h"
#include "queue/ItemStatus.h"
#include "queue/ListGrid.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int FocusFrameWidth = 2;

} // namespace

GridDelegate::GridDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
    , m_focusColour(theme::gridFocus)
    , m_idColour(theme::gridNumber)
{
}

void GridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Addresses differ at their end: the middle gives way.
    if (index.column() == ListGrid::UrlColumn)
        option->textElideMode = Qt::ElideMiddle;
    // The frame of the current cell is drawn here, in the grid's own colour.
    option->state &= ~QStyle::State_HasFocus;
    if (option->state & QStyle::State_Selected)
        return;
    option->backgroundBrush = option->palette.base();
    if (index.column() == ListGrid::IdColumn)
        option->palette.setColor(QPalette::Text, m_idColour);
}

void GridDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    const ItemStatus status(index.column() == ListGrid::StatusColumn
            ? index.data(Qt::DisplayRole).toString().toStdString()
            : std::string());

    if (status.isNumber()) {
        if (selected) {
            m_bar.paintSelected(*painter, option.rect, status.percent(),
                option.palette.color(QPalette::Highlight), option.palette.color(QPalette::HighlightedText),
                option.font);
        } else {
            painter->fillRect(option.rect, option.palette.base());
            m_bar.paint(*painter, option.rect, status.percent(), option.palette.color(QPalette::Highlight),
                option.palette.color(QPalette::HighlightedText), option.font);
        }
    } else {
        QStyledItemDelegate::paint(painter, option, index);
    }

    painter->save();
    // A light line under each row keeps long lists readable without a grid.
    painter->setPen(option.palette.color(QPalette::Window));
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    if (option.state & QStyle::State_HasFocus) {
        QPen frame(m_focusColour, FocusFrameWidth);
        frame.setJoinStyle(Qt::MiterJoin);
        painter->setPen(frame);
        painter->setBrush(Qt::NoBrush);
        const qreal half = FocusFrameWidth / 2.0;
        painter->drawRect(QRectF(option.rect).adjusted(half, half, -half, -half));
    }
    painter->restore();
}

QWidget* GridDelegate::createEditor(
    QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        QPalette palette = line->palette();
        palette.setColor(QPalette::Base, QColor(theme::gridEditor));
        palette.setColor(QPalette::Text, QColor(theme::gridText));
        line->setPalette(palette);
        line->setFrame(false);
    }
    return editor;
}

bool GridDelegate::isElided(
    const QStyleOptionViewItem& option, const QModelIndex& index, const QWidget* view) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    if (cell.text.isEmpty())
        return false;
    const QStyle* style = view ? view->style() : QApplication::style();
    // The style keeps a margin on either side of an item's text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &cell, view) + 1;
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, view);
    return cell.fontMetrics.horizontalAdvance(cell.text) > text.width() - 2 * margin;
}

bool GridDelegate::helpEvent(
    QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() == QEvent::ToolTip && index.isValid() && !index.data(Qt::ToolTipRole).isValid()
        && isElided(option, index, view)) {
        QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view, option.rect);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
