#pragma once

// Paints the cells of the download grid: each row in the rows' colour with a
// light line beneath, the ID in the header's white, the current cell framed,
// and in the status column a number as a progress bar in the highlight
// colours. Every other status text is painted as any other cell. The editor
// of a file name is a line edit on white.

#include "listview/ProgressBarPainter.h"

#include <QColor>
#include <QStyledItemDelegate>

class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridDelegate(QObject* parent = nullptr);

    // The colour of the frame around the current cell.
    void setFocusColour(const QColor& colour) { m_focusColour = colour; }
    // The colour of the ID column's numbers outside a selection.
    void setIdColour(const QColor& colour) { m_idColour = colour; }

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(
        QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A cell too narrow for its text shows the whole text as its tooltip, where the
    // records give none of their own.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;
    // Whether the cell's text is cut short where the grid paints it.
    bool isElided(const QStyleOptionViewItem& option, const QModelIndex& index, const QWidget* view) const;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    ProgressBarPainter m_bar;
    QColor m_focusColour = QColor(0x27, 0x68, 0x92);
    QColor m_idColour = Qt::white;
};
