#pragma once

// The grid that shows the download list: cells are selected one by one
// (Shift and Ctrl extend, a row's header selects the row), the file name is
// edited in place (F2 or a double click; Enter commits, Escape cancels), and
// the list's keys ask for the list commands. A new binding keeps the column
// layout that the grid has, when the new records have the same columns.

#include <QList>
#include <QString>
#include <QTableView>

class GridDelegate;

class DownloadGrid : public QTableView {
    Q_OBJECT
public:
    struct Column {
        QString caption;
        int width;
    };

    explicit DownloadGrid(QWidget* parent = nullptr);

    // Binds the grid to model, or to nothing; the layout carries over.
    void bind(QAbstractItemModel* model);
    // The layout for this binding and the following ones.
    void setColumnLayout(const QList<Column>& columns);
    QList<Column> columnLayout() const { return m_layout; }

signals:
    void selectAllRequested();
    void removeSelectedRequested();
    void moveUpRequested();
    void moveDownRequested();
    // Raised by every binding, once the model is in place.
    void layoutReady();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // An empty list says what to do.
    void paintEvent(QPaintEvent* event) override;

private:
    void applyLayout();
    void keepLayout();

    QList<Column> m_layout;
};

// What the grid shows while the list is empty.
inline constexpr char EmptyListHint[] =
    "The list is empty. Paste the address of a video page above and press Enter, or copy one while "
    "the clipboard is watched.";
