#include "listview/GridDelegate.h"

#include "face/ThemeColours.h"
#include "listview/DownloadListModel.h"
#include "queue/ItemState.h"
#include "queue/ListGrid.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace {

// In logical pixels: at a scale of 1.25 this is 2.5, rounded to 3 device pixels.
constexpr int FocusFrameWidth = 2;

// Lines of whole device pixels: at a scale such as 1.25 a line of one logical pixel would
// be one device pixel under some rows and two under others.
struct DevicePixels {
    qreal ratio;

    qreal snap(qreal logical) const { return std::round(logical * ratio) / ratio; }
    // At least one device pixel, and whole ones.
    qreal thickness(int logical) const { return std::max<qreal>(1, std::round(logical * ratio)) / ratio; }
    // QRect::right() and bottom() name the last pixel inside, hence the + 1. Edges are snapped,
    // not sizes, so neighbours meet: at 1.25 a row from 0 to 22 ends at 27.5, rounded to 28 device
    // pixels, and the next row begins on the same 28.
    QRectF snap(const QRect& rect) const
    {
        return QRectF(QPointF(snap(rect.left()), snap(rect.top())),
            QPointF(snap(rect.right() + 1), snap(rect.bottom() + 1)));
    }
};

} // namespace

GridDelegate::GridDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
    setColours(theme::light);
}

void GridDelegate::setColours(const theme::Colours& colours)
{
    m_focusColour = QColor(colours.gridFocus);
    m_focusOnSelectionColour = QColor(colours.gridFocusSelected);
    m_idColour = QColor(colours.gridNumber);
    m_errorColour = QColor(colours.gridError);
    // A sheet and not a palette: under the grid's own sheet, the editor's polish as it shows
    // puts back the application's palette, a white field whatever the face.
    m_editorSheet = QStringLiteral("QLineEdit { background: %1; color: %2; border: none;"
                                   " selection-background-color: %3; selection-color: %4; }")
                        .arg(QColor(colours.gridEditor).name(), QColor(colours.gridText).name(),
                            QColor(colours.gridSelection).name(), QColor(colours.gridOnSelection).name());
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
    // A failure stands out from a long list of finished and waiting items.
    if (index.column() == ListGrid::StatusColumn
        && index.data(DownloadListModel::PhaseRole) == static_cast<int>(ItemPhase::Failed)) {
        option->palette.setColor(QPalette::Text, m_errorColour);
        option->font.setWeight(QFont::Bold);
    }
}

void GridDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    const QVariant bar
        = index.column() == ListGrid::StatusColumn ? index.data(DownloadListModel::ProgressRole) : QVariant();

    if (bar.isValid()) {
        const int percent = bar.toInt();
        if (selected) {
            m_bar.paintSelected(*painter, option.rect, percent, option.palette.color(QPalette::Highlight),
                option.palette.color(QPalette::HighlightedText), option.font);
        } else {
            painter->fillRect(option.rect, option.palette.base());
            m_bar.paint(*painter, option.rect, percent, option.palette.color(QPalette::Highlight),
                option.palette.color(QPalette::HighlightedText), option.font);
        }
    } else {
        QStyledItemDelegate::paint(painter, option, index);
    }

    const DevicePixels device { painter->device() ? painter->device()->devicePixelRatioF() : 1.0 };
    const QRectF cell = device.snap(option.rect);
    // A light line under each row keeps long lists readable without a grid.
    const qreal line = device.thickness(1);
    painter->fillRect(QRectF(cell.left(), cell.bottom() - line, cell.width(), line),
        option.palette.color(QPalette::Window));
    if (option.state & QStyle::State_HasFocus) {
        const qreal w = device.thickness(FocusFrameWidth);
        // On the amber of a selection the frame keeps its contrast in either face.
        const QColor frame = selected ? m_focusOnSelectionColour : m_focusColour;
        painter->fillRect(QRectF(cell.left(), cell.top(), cell.width(), w), frame);
        painter->fillRect(QRectF(cell.left(), cell.bottom() - w, cell.width(), w), frame);
        painter->fillRect(QRectF(cell.left(), cell.top() + w, w, cell.height() - 2 * w), frame);
        painter->fillRect(QRectF(cell.right() - w, cell.top() + w, w, cell.height() - 2 * w), frame);
    }
}

QWidget* GridDelegate::createEditor(
    QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Names are text: a line edit that keeps to its cell and scrolls a long name, where Qt's
    // own widens with the text over the next cells and leaves their words showing behind it.
    if (index.data(Qt::EditRole).userType() != QMetaType::QString)
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto* line = new QLineEdit(parent);
    line->setStyleSheet(m_editorSheet);
    line->setFrame(false);
    return line;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (const auto* line = qobject_cast<const QLineEdit*>(editor); line && line->isModified())
        return;
    QStyledItemDelegate::setEditorData(editor, index);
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
    // Both inner margins come off the width: in a rectangle of 100 with a margin of 3, a text of
    // 94 still fits and one of 95 is cut.
    return cell.fontMetrics.horizontalAdvance(cell.text) > text.width() - 2 * margin;
}

bool GridDelegate::helpEvent(
    QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // A tooltip from the model, such as a failure reason or the whole address, goes first and is
    // left to the base class.
    if (event->type() == QEvent::ToolTip && index.isValid() && !index.data(Qt::ToolTipRole).isValid()
        && isElided(option, index, view)) {
        // The cell's rectangle makes Qt hide the tooltip once the pointer leaves the cell.
        QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view, option.rect);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
