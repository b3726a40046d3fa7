#pragma once

// The download list on screen: the grid that shows the list, the model over
// the list that it is bound to, its layout and colours, the progress bars of
// the status column, in-place file names, and the commands on the grid's
// selection. The window constructs it, places and shows the grid, and hands
// the runner's grid calls to it.

#include "queue/DownloadItem.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class DownloadGrid;
class DownloadGridPort;
struct DownloadItem;
class DownloadList;
class DownloadListModel;
class GridDelegate;
class MessagePump;
class Prompt;
class QWidget;
class RowMenu;

class DownloadListController : public QObject {
    Q_OBJECT
public:
    // A step that every fill takes before it lays the grid out; one that throws shows the
    // fill's failure as a message box.
    using FillStep = std::function<void()>;

    // parent: the widget that shows the grid and owns it. The view itself belongs to whoever
    // made it, and must go before the list.
    DownloadListController(
        DownloadList& list, Prompt& prompt, MessagePump& pump, QWidget* parent, FillStep fillStep = {});
    ~DownloadListController() override;

    // The grid widget, a child of the parent given.
    DownloadGrid* grid() const;
    // The grid's rows, cells and selection.
    DownloadGridPort& adapter() const;
    // The model over the list that the grid shows.
    DownloadListModel* listModel() const;

    // The runner's grid calls.
    void refreshList() { FillDownloadGrid(); }
    // Keeps the item whose ID is id as the runner's, and brings its row into view unless the
    // user scrolled the list within the follow pause; false when no item has that ID.
    bool findCurrentRow(int id);
    // The same for the item of id; None forgets the runner's item.
    void followItem(ItemId id);
    // How long a scroll of the user's, or a row the user chose, keeps the list from following
    // the run.
    void setFollowPause(std::chrono::milliseconds pause) { m_followPause = pause; }
    void forgetCurrentRow();
    // Nothing: the status cell follows the list's own change, which repaints that cell only.
    void showCurrentRowStatus(const std::string& status) { (void)status; }
    // Why the runner's item failed, shown as the tooltip of its ERROR status.
    void explainFailure(const std::string& reason);

    // Makes sure that the grid shows the list, laid out in full the first time: the model
    // follows the list by itself, so nothing is copied. Lets events through once; a call
    // made meanwhile does nothing.
    void FillDownloadGrid();
    // The full layout on the first binding with rows, a rebind after that.
    // bInit: the start-up call, which leaves GridFormatted as it is.
    void FormatDownloadGrid(bool bInit);
    // The grid in the dark face's colours, or the light one's (as it starts).
    void setDarkFace(bool dark);
    bool darkFace() const { return m_dark; }
    bool GridFormatted() const { return m_gridFormatted; }
    bool IsFilling() const { return m_isFilling; }

    // The list commands on the grid's selection; each ends with a refresh but SelectAll.
    void ClearCompleted();
    void RemoveSelected();
    // Sees each item that RemoveSelected takes out, just before it goes (its part file goes too).
    void setRemovedItemHandler(std::function<void(const DownloadItem&)> handler)
    {
        m_removedItem = std::move(handler);
    }
    // Whether an item holds an unfinished download: removing such items asks first, and while
    // the question waits no second removal is taken.
    void setUnfinishedCheck(std::function<bool(const DownloadItem&)> check)
    {
        m_holdsUnfinished = std::move(check);
    }
    void SelectAll();
    void MoveSelectedUp();
    void MoveSelectedDown();

    // One line toward the first row (direction < 0) or toward the last (> 0).
    void scrollOneLine(int direction);

    // The selected rows' whole addresses to the clipboard, one a line, in the list's order.
    void CopySelectedAddresses();
    // The menu of the selected rows, at globalPos.
    void openRowMenu(const QPoint& globalPos);
    RowMenu& rowMenu() const { return *m_rowMenu; }
    // Whether the video's address of the item at a position is known, for the row menu.
    void setVideoAddressKnown(std::function<bool(int position)> known)
    {
        m_videoAddressKnown = std::move(known);
    }

    // Renames a finished item's file on disk: empty when done, else why not.
    using FileRenamer = std::function<QString(const QString& oldName, const QString& newName)>;
    // A new name given to a Complete item is given to its file too; one that cannot be is
    // refused with the reason, and the item keeps its name.
    void setFileRenamer(FileRenamer renamer) { m_renameFile = std::move(renamer); }

signals:
    // Why the item of the selected current row failed; empty when it did not fail.
    void currentFailureChanged(const QString& reason);
    // Why the item that failed last failed, while nothing is selected and its row still
    // shows ERROR; empty otherwise.
    void newestFailureChanged(const QString& reason);
    // A double click or Enter on the row of a Complete item, or the row menu's Open: its file
    // is to be opened.
    void openRequested(int position);
    // The row menu's Open folder, Copy video address, Retry (or Ctrl+R) on these items.
    void showInFolderRequested(int position);
    void copyVideoAddressRequested(int position);
    void retryRequested(const std::vector<int>& positions);

private:
    std::function<void(const DownloadItem&)> m_removedItem;
    std::function<bool(int position)> m_videoAddressKnown;
    std::function<bool(const DownloadItem&)> m_holdsUnfinished;
    // The question before a removal waits for its answer.
    bool m_askingRemoval = false;

    void bind(DownloadListModel* model);
    void LayoutReady();
    void applyFullFormat();
    // The grid's palette, sheets and cell colours from the face's colours in use.
    void applyColours();
    void fillFailed(int number, const QString& description);
    void onFileNameEdited(int id, const QString& name);
    // The run's row into view, unless the user scrolled or chose a row a moment ago.
    void followCurrentRow();
    // The user scrolled the list or moved its current cell: the run's row waits a moment.
    void userLooked();
    // Moves the first selected row one step (-1 up, +1 down), which stays selected and in view.
    void moveSelected(int step);
    // Tells the failures to show after a change of the selection, the rows or a failure.
    void updateFailuresShown();
    // Forgets the failures of items that have left the list.
    void forgetGoneFailures();
    // The selected rows, each once, in order.
    QList<int> selectedRows() const;
    // The list positions of the selected rows, in order.
    std::vector<int> selectedPositions() const;

    DownloadList& m_list;
    Prompt& m_prompt;
    MessagePump& m_pump;
    FillStep m_fillStep;
    FileRenamer m_renameFile;
    // Owned by the view; gone already when its parent went first.
    QPointer<DownloadGrid> m_grid;
    std::unique_ptr<DownloadGridPort> m_adapter;
    GridDelegate* m_delegate;
    QWidget* m_headerEnd;
    // The dark face's colours, else the light one's.
    bool m_dark = false;
    bool m_formatApplied = false;
    RowMenu* m_rowMenu;
    DownloadListModel* m_model;
    bool m_isFilling = false;
    // Set while the view scrolls by itself, so that it is not taken for the user's scroll.
    bool m_following = false;
    std::chrono::milliseconds m_followPause { 4000 };
    // Since the user last scrolled the list or moved its current cell.
    QElapsedTimer m_sinceUserLooked;
    bool m_gridFormatted = false;
    // The runner's item, None for none.
    ItemId m_currentItem = ItemId::None;
    // The items that were told to have failed, the newest last.
    std::vector<ItemId> m_failedInOrder;
    QString m_currentFailureShown;
    QString m_newestFailureShown;
};
