/*
 * Runs the list's clear, remove, select-all and move commands against the real grid widget and
 * checks that the list and the grid still agree afterwards. A test fills the list with statuses,
 * whose items go by the letters a, b, c in list order, selects cells or rows through mouse, key or
 * adapter, then runs a command on m_view or presses its key. The letters left in m_list and those
 * shown by the grid are compared as strings, so "bd" means that a and c went. Tests that loop over
 * cases refill one list under one view, so selection and recorded questions carry over from case
 * to case unless cleared or counted from a mark.
 */
#include "queue/ListGrid.h"
#include "tests/listview/ViewFixture.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QSignalSpy>
#include <set>

namespace {

using Column = ListGrid::Column;

// The list commands on the real grid, the selection made with the mouse and the keyboard.
class GridCommandsTest : public ViewFixture {
protected:
    // Sends the click to the header's viewport, since section positions are given in viewport
    // coordinates. The row has to be scrolled into view for the point to hit it.
    void clickRowHeader(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QHeaderView* header = grid().verticalHeader();
        const QPoint point(
            header->width() / 2, header->sectionViewportPosition(row) + header->sectionSize(row) / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, modifiers, point);
    }
};

TEST_F(GridCommandsTest, ClearCompletedRemovesTheCompleteItemsInTheirOrder)
{
    struct Case {
        std::vector<std::string> statuses;
        std::string left;
    };
    // The status must be exactly Complete: lower case or a trailing blank keeps an item, so the
    // third case loses nothing. In the first case b and d are complete, which leaves ace.
    const Case cases[] = {
        { { "Waiting", "Complete", "ERROR", "Complete", "Cancelled" }, "ace" },
        { { "Complete", "Complete", "62", "Complete", "Complete" }, "c" },
        { { "Waiting", "complete", "Complete ", "Preparing (0%)" }, "abcd" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        // Assigning over m_list keeps the object that the view works on and starts the letters
        // again at a.
        m_list = DownloadList();
        fillWith(c.statuses);
        m_view.ClearCompleted();
        EXPECT_EQ(listLetters(), c.left);
        // The list alone could be right while the grid still shows the old rows, so both are
        // compared.
        EXPECT_EQ(gridLetters(), c.left);
        EXPECT_TRUE(m_view.GridFormatted());
    }
}

TEST_F(GridCommandsTest, ClearingEveryItemEmptiesTheGridAndItsFormat)
{
    fillWith({ "Complete", "Complete", "Complete" });
    m_view.ClearCompleted();
    EXPECT_TRUE(m_list.IsListEmpty());
    EXPECT_EQ(grid().model()->rowCount(), 0);
    // The format goes with the last row; as long as an item is left, as in the cases of the test
    // before, GridFormatted stays true.
    EXPECT_FALSE(m_view.GridFormatted());
}

TEST_F(GridCommandsTest, ACellInRowsOneAndThreeRemovesBothItems)
{
    fillWith({ "Waiting", "Waiting", "Waiting", "Waiting" });
    click(0, Column::StatusColumn);
    // Any cell stands for its whole item, whatever its column; Ctrl adds this one to the cell
    // clicked before. Rows 0 and 2 are a and c.
    click(2, Column::FileSizeColumn, Qt::ControlModifier);
    m_view.RemoveSelected();
    EXPECT_EQ(listLetters(), "bd");
    EXPECT_EQ(gridLetters(), "bd");
}

// Two items whose page showed no video both hold the same message as their address; a
// removal lets only the first of them stay, which moves the items after the second up.
TEST_F(GridCommandsTest, ARemovalThatTakesASecondItemAlongStillRemovesExactlyTheSelectedOthers)
{
    fillWith({ "ERROR", "ERROR", "Waiting", "Waiting", "Waiting" });
    const std::string message = "Video may be inappropriate and can not be downloaded";
    m_list.setAddress(0, message);
    m_list.setAddress(1, message);
    click(2, Column::StatusColumn); // c
    click(4, Column::StatusColumn, Qt::ControlModifier); // e
    // Traced: abcde loses e, the rebuild then drops b as a repeat of a's address, and c now sits
    // at index 1 instead of 2. Going by the old index 2 would take d in its place.
    m_view.RemoveSelected();
    // e goes first, and its rebuild drops the second message; c is found where it went.
    ASSERT_EQ(m_list.count(), 2);
    EXPECT_EQ(m_list.at(0).Video_URL, message);
    EXPECT_EQ(m_list.at(1).Video_URL, "http://www.putfile.com/d");
    EXPECT_EQ(grid().model()->rowCount(), 2);
    EXPECT_EQ(text(1, Column::UrlColumn), "http://www.putfile.com/d");
}

// The user's selection belongs to the items: adds, a run's figures and removals above it
// leave it on the same items.
TEST_F(GridCommandsTest, TheSelectionStaysOnItsItemsWhileTheListChanges)
{
    fillWith({ "Waiting", "Waiting", "Waiting" });
    click(2, Column::FileNameColumn);
    m_list.AddItem("http://www.putfile.com/d", "d.flv", "Waiting", "????");
    m_view.FillDownloadGrid();
    m_list.setState(0, ItemState::transferred(40));
    // RemoveItem counts from 1, unlike at(): this takes a, the first item, and c moves from row 2
    // to row 1.
    m_list.RemoveItem(1);
    m_view.FillDownloadGrid();
    ASSERT_EQ(gridLetters(), "bcd");
    EXPECT_TRUE(adapter().isCellSelected({ 1, Column::FileNameColumn }));
    // Exactly one cell: refilling the grid neither widens the selection to the row nor leaves a
    // stale cell behind at row 2.
    EXPECT_EQ(adapter().selectedCells().size(), 1u);
    m_view.RemoveSelected();
    EXPECT_EQ(listLetters(), "bd");
}

// The window takes a removed item's unfinished part with it: it hears of each item removed.
TEST_F(GridCommandsTest, EachRemovedItemIsToldBeforeItGoes)
{
    fillWith({ "Waiting", "Cancelled", "Waiting", "Waiting" });
    std::vector<std::string> told;
    m_view.setRemovedItemHandler([&](const DownloadItem& item) { told.push_back(item.Video_URL); });
    // The addresses are copied now, because the items are gone by the time they are compared.
    const std::string second = m_list.at(1).Video_URL;
    const std::string third = m_list.at(2).Video_URL;
    click(1, Column::StatusColumn);
    click(2, Column::FileSizeColumn, Qt::ControlModifier);

    m_view.RemoveSelected();

    EXPECT_EQ(listLetters(), "ad");
    // Removal works from the bottom row up, so c is told before b. A handler must not count on
    // list order.
    EXPECT_EQ(told, (std::vector<std::string> { third, second }));
}

TEST_F(GridCommandsTest, RowsSelectedByTheirHeadersAndRangesAreRemoved)
{
    fillWith({ "Waiting", "Waiting", "Waiting", "Waiting", "Waiting" });
    clickRowHeader(1);
    EXPECT_TRUE(adapter().isRowSelected(1));
    // Shift extends from the row clicked before.
    clickRowHeader(2, Qt::ShiftModifier);
    // Ctrl keeps the two rows selected by their headers and adds a single cell of e, so whole rows
    // and lone cells are removed together: b, c and e.
    click(4, Column::IdColumn, Qt::ControlModifier);
    m_view.RemoveSelected();
    EXPECT_EQ(listLetters(), "ad");
    EXPECT_TRUE(m_view.GridFormatted());
}

TEST_F(GridCommandsTest, SelectAllThenRemoveEmptiesTheList)
{
    fillWith({ "Waiting", "Complete", "ERROR" });
    // Kept to compare addresses: if the grid were given another model by SelectAll, the pointer
    // would differ.
    DownloadListModel* shown = model();
    m_view.SelectAll();
    EXPECT_EQ(model(), shown) << "select all does not refresh";
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(adapter().isRowSelected(row)) << row;
    m_view.RemoveSelected();
    EXPECT_TRUE(m_list.IsListEmpty());
    EXPECT_EQ(grid().model()->rowCount(), 0);
    EXPECT_FALSE(m_view.GridFormatted());
}

TEST_F(GridCommandsTest, AMoveTakesTheRowOfTheFirstSelectedCellInGridOrder)
{
    struct Case {
        bool up;
        std::string after;
    };
    // Row 2 holds c, the topmost selected item. Up swaps it with b and down swaps it with d; e and
    // f are selected too but keep their places, because one command moves one item.
    const Case cases[] = { { true, "acbdefg" }, { false, "abdcefg" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.up ? "up" : "down");
        m_list = DownloadList();
        fillWith({ "Waiting", "Waiting", "Waiting", "Waiting", "Waiting", "Waiting", "Waiting" });
        // Selected from the bottom up: row 5 first, then rows 2 and 4.
        click(5, Column::UrlColumn);
        // Ctrl adds to the selection; the plain click before it has dropped whatever the previous
        // case left selected.
        click(2, Column::StatusColumn, Qt::ControlModifier);
        click(4, Column::FileNameColumn, Qt::ControlModifier);
        c.up ? m_view.MoveSelectedUp() : m_view.MoveSelectedDown();
        EXPECT_EQ(listLetters(), c.after);
        EXPECT_EQ(gridLetters(), c.after);
    }
}

TEST_F(GridCommandsTest, MovesPastTheEndsChangeNothing)
{
    fillWith({ "Waiting", "Waiting", "Waiting" });
    // The spies are attached after the fill, so the signals of filling are not counted. They
    // listen to this one model object.
    QSignalSpy moved(model(), &QAbstractItemModel::rowsMoved);
    QSignalSpy reset(model(), &QAbstractItemModel::modelReset);
    click(0, Column::UrlColumn);
    m_view.MoveSelectedUp();
    EXPECT_EQ(listLetters(), "abc");

    // A plain click, so a is no longer selected and c at the bottom is the one to move.
    click(2, Column::UrlColumn);
    m_view.MoveSelectedDown();
    EXPECT_EQ(listLetters(), "abc");
    EXPECT_EQ(gridLetters(), "abc");
    EXPECT_TRUE(moved.isEmpty());
    EXPECT_TRUE(reset.isEmpty());

    // Still selected: the next move takes it, and the grid moves that one row.
    m_view.MoveSelectedUp();
    EXPECT_EQ(listLetters(), "acb");
    EXPECT_EQ(gridLetters(), "acb");
    // One rowsMoved and no modelReset: the row was moved in place, not shown again through a
    // rebuild of the model.
    EXPECT_EQ(moved.size(), 1);
    EXPECT_TRUE(reset.isEmpty());
}

TEST_F(GridCommandsTest, CommandsOnAnEmptyGridChangeNothing)
{
    m_view.ClearCompleted();
    m_view.RemoveSelected();
    m_view.SelectAll();
    // The moves come after SelectAll, so they also meet whatever selecting all leaves on a grid
    // without rows.
    m_view.MoveSelectedUp();
    m_view.MoveSelectedDown();
    EXPECT_TRUE(m_list.IsListEmpty());
    EXPECT_EQ(grid().model()->rowCount(), 0);
    EXPECT_FALSE(m_view.GridFormatted());
    // With nothing to remove, RemoveSelected must not put up a question either.
    EXPECT_TRUE(m_prompt.asked().empty());
}

TEST_F(GridCommandsTest, TheGridsKeysRunTheCommands)
{
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::string after;
    };
    // Each case starts with b selected in row 1. The last one leaves all four items in the list,
    // and the steps after the loop rely on that; a case that removes items must not be put after
    // it.
    const Case cases[] = {
        { "Delete", Qt::Key_Delete, Qt::NoModifier, "acd" },
        { "Ctrl+Up", Qt::Key_Up, Qt::ControlModifier, "bacd" },
        { "Ctrl+Down", Qt::Key_Down, Qt::ControlModifier, "acbd" },
        { "Up alone moves the current cell", Qt::Key_Up, Qt::NoModifier, "abcd" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_list = DownloadList();
        fillWith({ "Waiting", "Waiting", "Waiting", "Waiting" });
        click(1, Column::StatusColumn);
        // Keys go to the grid itself, which handles them as shortcuts for the commands.
        QTest::keyClick(&grid(), c.key, c.modifiers);
        EXPECT_EQ(listLetters(), c.after);
    }

    click(0, Column::UrlColumn);
    QTest::keyClick(&grid(), Qt::Key_A, Qt::ControlModifier);
    for (int row = 0; row < 4; ++row)
        EXPECT_TRUE(adapter().isRowSelected(row)) << row;
    QTest::keyClick(&grid(), Qt::Key_Delete);
    EXPECT_TRUE(m_list.IsListEmpty());
}

// A click on a column's header selected the whole column, and the Delete after it emptied the
// list, parts and all.
TEST_F(GridCommandsTest, AClickOnAColumnsHeaderSelectsNothing)
{
    for (int column = Column::IdColumn; column <= Column::FileSizeColumn; ++column) {
        SCOPED_TRACE(column);
        m_list = DownloadList();
        fillWith({ "Waiting", "Cancelled", "Complete" });
        // Cleared first, so that a selection found after the click can only come from the click.
        grid().selectionModel()->clearSelection();
        QHeaderView* header = grid().horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
            QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                header->height() / 2));
        EXPECT_TRUE(adapter().selectedCells().empty());
        // Delete with nothing selected must leave the list whole, so all three items are still
        // there for each column.
        QTest::keyClick(&grid(), Qt::Key_Delete);
        EXPECT_EQ(listLetters(), "abc");
    }
}

// Removing what holds an unfinished download asks once; waiting, complete and failed items
// go without a question.
TEST_F(GridCommandsTest, RemovingUnfinishedDownloadsAsksOnceFirst)
{
    struct Case {
        const char* name;
        std::vector<int> rows;
        QMessageBox::StandardButton answer;
        const char* question; // none when empty
        std::string left;
    };
    // Items b and d hold parts with data.
    const Case cases[] = {
        { "nothing unfinished", { 0, 2, 4 }, QMessageBox::NoButton, "", "bd" },
        { "one of one", { 1 }, QMessageBox::Yes, "Remove 1 item and its unfinished download?", "acde" },
        { "all of them", { 1, 3 }, QMessageBox::Yes, "Remove 2 items and their unfinished downloads?",
            "ace" },
        { "one of three", { 0, 1, 2 }, QMessageBox::Yes,
            "Remove 3 items and the unfinished download of one of them?", "de" },
        { "two of four", { 0, 1, 3, 4 }, QMessageBox::Yes,
            "Remove 4 items and the unfinished downloads of 2 of them?", "c" },
        { "No removes nothing", { 0, 1 }, QMessageBox::No,
            "Remove 2 items and the unfinished download of one of them?", "abcde" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_list = DownloadList();
        fillWith({ "Waiting", "Cancelled", "Complete", "Cancelled", "ERROR" });
        // The check holds this set by reference and the set lives for one case, so the check is
        // set anew in each round before the removal uses it.
        const std::set<std::string> unfinished = { m_list.at(1).Video_URL, m_list.at(3).Video_URL };
        m_view.setUnfinishedCheck(
            [&](const DownloadItem& item) { return unfinished.contains(item.Video_URL); });
        // The prompt keeps the questions of earlier cases; those from this index on belong to this
        // one.
        const std::size_t askedBefore = m_prompt.asked().size();
        // Every click below holds Ctrl and so adds to what is selected; without this, a selection
        // left by the previous case would be removed too.
        grid().selectionModel()->clearSelection();
        for (int row : c.rows)
            click(row, Column::StatusColumn, Qt::ControlModifier);
        if (c.answer != QMessageBox::NoButton)
            m_prompt.setNextAnswer(c.answer);

        m_view.RemoveSelected();

        EXPECT_EQ(listLetters(), c.left);
        // Compared as a whole list, so a second question fails the test just as a wrong wording
        // does.
        std::vector<QString> asked;
        for (std::size_t i = askedBefore; i < m_prompt.asked().size(); ++i)
            asked.push_back(m_prompt.asked()[i].text);
        if (*c.question)
            EXPECT_EQ(asked, std::vector<QString> { QString::fromUtf8(c.question) });
        else
            EXPECT_TRUE(asked.empty());
    }
}

// The question stays on screen while the list goes on changing (the run moves, ends and
// removes items meanwhile); a Yes removes the items asked about where they are then, and
// only those that are left. No second removal is taken while it waits.
TEST_F(GridCommandsTest, AYesToTheRemovalQuestionRemovesTheItemsAskedAboutWhereverTheyAreThen)
{
    fillWith({ "Waiting", "Cancelled", "Waiting", "Cancelled", "ERROR" });
    m_view.setUnfinishedCheck(
        [](const DownloadItem& item) { return item.state.phase == ItemPhase::Cancelled; });
    std::vector<std::string> removed;
    m_view.setRemovedItemHandler([&](const DownloadItem& item) { removed.push_back(item.Video_URL); });
    // Keeps the box open, so RemoveSelected returns with its question unanswered and the list can
    // be changed before the Yes.
    m_prompt.setShowing(true);
    click(1, Column::StatusColumn);
    click(2, Column::StatusColumn, Qt::ControlModifier);
    // The ids are taken while the positions are known; after the move below, index 1 is no longer
    // b.
    const ItemId b = m_list.at(1).id;
    const ItemId c = m_list.at(2).id;

    m_view.RemoveSelected();
    ASSERT_EQ(m_prompt.openBoxes().size(), 1u);
    EXPECT_EQ(m_prompt.openBoxes().back()->text(),
        QStringLiteral("Remove 2 items and the unfinished download of one of them?"));
    EXPECT_EQ(listLetters(), "abcde");
    // Meanwhile b moves down and ends, c goes, and a new item comes.
    m_list.MoveItemDown(2);
    m_list.setState(b, ItemState::complete());
    // Traced: the move turns abcde into acbde, this leaves abde, and the new item makes it abdef.
    // The Yes then takes b alone, giving adef.
    m_list.removeItems({ c });
    m_list.AddItem("http://www.putfile.com/f", "f.flv", "Waiting", "1 KB");
    m_view.refreshList();
    // The selection may still be there, but an open question blocks another removal: the number of
    // boxes stays at one.
    m_view.RemoveSelected();
    EXPECT_EQ(m_prompt.openBoxes().size(), 1u);

    m_prompt.openBoxes().back()->button(QMessageBox::Yes)->click();

    EXPECT_EQ(listLetters(), "adef");
    EXPECT_EQ(gridLetters(), "adef");
    // c was taken out through the list and not by the view's removal, so the handler hears of b
    // alone. That b has completed meanwhile does not save it, since the Yes was given for it.
    EXPECT_EQ(removed, std::vector<std::string> { "http://www.putfile.com/b" });
    EXPECT_EQ(m_prompt.asked().size(), 1u);
    EXPECT_TRUE(m_prompt.openBoxes().empty());
}

TEST_F(GridCommandsTest, HeldSelectionWritesKeepTheirOrderAndReadBack)
{
    fillWith({ "Waiting", "Waiting", "Waiting", "Waiting" });
    // From here to releaseSelection the writes may be gathered up, but the result must be as if
    // each had been applied at once.
    adapter().holdSelection();
    adapter().setRowSelected(0, true);
    adapter().setRowSelected(1, true);
    adapter().setRowSelected(2, true);
    // Takes back an earlier write. If selecting and deselecting were gathered separately and
    // applied out of order, row 1 could end up selected.
    adapter().setRowSelected(1, false);
    adapter().setCellSelected({ 3, Column::UrlColumn }, true);
    // A read in between sees every write so far.
    EXPECT_TRUE(adapter().isCellSelected({ 3, Column::UrlColumn }));
    // A write after the read must still count, so reading may not end or lose the held writes.
    adapter().setCellSelected({ 3, Column::FileSizeColumn }, true);
    adapter().releaseSelection();

    EXPECT_TRUE(adapter().isRowSelected(0));
    EXPECT_FALSE(adapter().isRowSelected(1));
    EXPECT_FALSE(adapter().isCellSelected({ 1, Column::UrlColumn }));
    EXPECT_TRUE(adapter().isRowSelected(2));
    EXPECT_EQ(adapter().selectedCells().back(), (ListGrid::Cell { 3, Column::FileSizeColumn }));
    // Two selected cells do not make a selected row.
    EXPECT_FALSE(adapter().isRowSelected(3));
}

} // namespace
