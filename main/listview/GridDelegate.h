#pragma once

// Paints the cells of the download grid: each row in the rows' colour with a
// light line beneath, the ID in its own colour, a failed item's status in bold
// red, the current cell framed, and in the status column a number as a progress
// bar in the highlight colours. Every other status text is painted as any other
// cell. The editor of a file name is a line edit in the face's editor colours.

#include "listview/ProgressBarPainter.h"

#include <QColor>
#include <QStyledItemDelegate>

namespace theme {
struct Colours;
} // namespace theme

class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridDelegate(QObject* parent = nullptr);

    // The colours of a face (the light one's until told otherwise).
    void setColours(const theme::Colours& colours);

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(
        QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // An open editor follows its cell's name until the user types into it: the run naming
    // the item from its server then never overwrites what is being typed.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // A cell too narrow for its text shows the whole text as its tooltip, where the
    // model gives none of its own.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;
    // Whether the cell's text is cut short where the grid paints it.
    bool isElided(const QStyleOptionViewItem& option, const QModelIndex& index, const QWidget* view) const;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    ProgressBarPainter m_bar;
    // The frame around the current cell, and outside a selection the ID column's numbers
    // and a failed item's status.
    QColor m_focusColour;
    QColor m_focusOnSelectionColour;
    QColor m_idColour;
    QColor m_errorColour;
    // The line edit of a file name: its field, text and selection.
    QString m_editorSheet;
};
