// The list as a person works it in the real window: with keys and clicks on the grid
// and on the face's toolbar.

#include "listview/DownloadGrid.h"
#include "listview/DownloadListController.h"
#include "queue/DownloadList.h"
#include "queue/ListGrid.h"
#include "shell/FlashHost.h"
#include "shell/HelpWindow.h"
#include "shell/WindowScreen.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/TestFiles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

class WindowListTest : public ShellTest {
protected:
    frmMain& startWithItems(int count)
    {
        frmMain& window = start();
        std::vector<std::string> addresses;
        addresses.reserve(std::size_t(count));
        for (int i = 0; i < count; ++i)
            addresses.push_back("http://www.youtube.com/watch?v=" + std::to_string(i));
        window.commands().AddUrlsToList(addresses);
        settle();
        return window;
    }
    static DownloadGrid& grid(frmMain& window) { return *window.view().grid(); }
    static void clickCell(frmMain& window, int row, int column)
    {
        DownloadGrid& g = grid(window);
        const QModelIndex cell = g.model()->index(row, column);
        g.scrollTo(cell);
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(cell).center());
    }
    static std::string addressAt(frmMain& window, int position)
    {
        return window.list().at(position).Video_URL;
    }
    // The rows of the grid that are selected, and whether each is in view.
    static void expectOnlySelectedAndInView(frmMain& window, int row)
    {
        DownloadGrid& g = grid(window);
        QList<int> rows;
        for (const QModelIndex& index : g.selectionModel()->selectedIndexes())
            if (!rows.contains(index.row()))
                rows << index.row();
        EXPECT_EQ(rows, QList<int> { row });
        const QRect place = g.visualRect(g.model()->index(row, 1));
        EXPECT_TRUE(g.viewport()->rect().contains(place)) << "row " << row << " is out of view";
    }
};

TEST_F(WindowListTest, MovedRowsStaySelectedAndInView)
{
    frmMain& window = startWithItems(30);
    const std::string moving = addressAt(window, 25);
    clickCell(window, 25, 1);

    for (int press = 0; press < 3; ++press)
        QTest::keyClick(&grid(window), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(addressAt(window, 22), moving);
    expectOnlySelectedAndInView(window, 22);

    // Far from where the view was: it follows.
    for (int press = 0; press < 20; ++press)
        QTest::keyClick(&grid(window), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(addressAt(window, 2), moving);
    expectOnlySelectedAndInView(window, 2);

    // The face's arrows, clicked.
    clickFace(window, "moveDownButton");
    clickFace(window, "moveDownButton");
    EXPECT_EQ(addressAt(window, 4), moving);
    expectOnlySelectedAndInView(window, 4);

    // At either end it stays where it is, still selected.
    clickCell(window, 29, 2);
    QTest::keyClick(&grid(window), Qt::Key_Down, Qt::ControlModifier);
    expectOnlySelectedAndInView(window, 29);
    clickCell(window, 0, 2);
    QTest::keyClick(&grid(window), Qt::Key_Up, Qt::ControlModifier);
    expectOnlySelectedAndInView(window, 0);
}

// Keys as a person types them, to whatever has the focus in the window.
void press(frmMain& window, int key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(window.windowHandle(), static_cast<Qt::Key>(key), modifiers);
    QCoreApplication::processEvents();
}

bool gridHasFocus(frmMain& window)
{
    return QApplication::focusWidget() == window.view().grid();
}

QQuickItem* faceFocus(frmMain& window)
{
    return QApplication::focusWidget() == &window.flash() ? window.flash().quickWindow()->activeFocusItem()
                                                          : nullptr;
}

QList<int> selectedRows(frmMain& window)
{
    QList<int> rows;
    for (const QModelIndex& index : window.view().grid()->selectionModel()->selectedIndexes())
        if (!rows.contains(index.row()))
            rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// From the address field to the list and through it with keys alone.
TEST_F(WindowListTest, TheListIsWorkedFromTheKeyboardAlone)
{
    frmMain& window = startWithItems(6);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(window.flash()
                    .rootObject()
                    ->findChild<QQuickItem*>(QStringLiteral("addressField"))
                    ->hasActiveFocus());

    // Tab goes from the address field into the list (see TheListComesRightAfterTheAddressField).
    int tabs = 0;
    while (!gridHasFocus(window) && tabs < 60) {
        press(window, Qt::Key_Tab);
        ++tabs;
    }
    ASSERT_TRUE(gridHasFocus(window)) << "Tab never reached the list";
    // Out again to the face's first control, and back with Shift+Tab.
    press(window, Qt::Key_Tab);
    ASSERT_NE(faceFocus(window), nullptr);
    press(window, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(gridHasFocus(window));
    press(window, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_NE(faceFocus(window), nullptr);
    for (int i = 0; i < tabs && !gridHasFocus(window); ++i)
        press(window, Qt::Key_Tab);
    ASSERT_TRUE(gridHasFocus(window));

    // Arrows move, Shift+arrows select, Ctrl+Up/Down move the item.
    DownloadGrid& g = grid(window);
    g.setCurrentIndex(g.model()->index(0, 1));
    press(window, Qt::Key_Down);
    press(window, Qt::Key_Down);
    EXPECT_EQ(selectedRows(window), QList<int> { 2 });
    press(window, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(selectedRows(window), (QList<int> { 2, 3 }));
    press(window, Qt::Key_Up);
    const std::string third = addressAt(window, 2);
    press(window, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(addressAt(window, 1), third);
    EXPECT_EQ(selectedRows(window), QList<int> { 1 });

    // Delete removes the selected row, and only it.
    press(window, Qt::Key_Delete);
    ASSERT_EQ(window.list().count(), 5);
    for (const DownloadItem& item : window.list().items())
        EXPECT_NE(item.Video_URL, third);

    // F2 edits the file name of the current row.
    g.setFocus();
    g.setCurrentIndex(g.model()->index(0, 2));
    press(window, Qt::Key_F2);
    const QWidget* editor = QApplication::focusWidget();
    EXPECT_TRUE(editor && editor != &g && g.isAncestorOf(editor)) << "no editor in the list";
    press(window, Qt::Key_Escape);
    EXPECT_TRUE(gridHasFocus(window));

    // Ctrl+A selects every row; Ctrl+L jumps to the address field from the list.
    press(window, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selectedRows(window), (QList<int> { 0, 1, 2, 3, 4 }));
    press(window, Qt::Key_L, Qt::ControlModifier);
    QQuickItem* field = window.flash().rootObject()->findChild<QQuickItem*>(QStringLiteral("addressField"));
    EXPECT_EQ(faceFocus(window), field);
}

TEST_F(WindowListTest, TheListComesRightAfterTheAddressFieldInTheTabOrder)
{
    frmMain& window = startWithItems(3);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QQuickItem* root = window.flash().rootObject();
    QQuickItem* field = root->findChild<QQuickItem*>(QStringLiteral("addressField"));
    QQuickItem* add = root->findChild<QQuickItem*>(QStringLiteral("addButton"));
    ASSERT_TRUE(field && add);
    ASSERT_EQ(faceFocus(window), field);

    press(window, Qt::Key_Tab);
    EXPECT_TRUE(gridHasFocus(window)) << "Tab from the address field did not reach the list";
    press(window, Qt::Key_Tab);
    EXPECT_EQ(faceFocus(window), add);
    press(window, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(gridHasFocus(window));
    press(window, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(faceFocus(window), field);

    // Round the face from the control after the list, the list comes once, after the field.
    press(window, Qt::Key_Tab);
    press(window, Qt::Key_Tab);
    int visits = 0;
    for (int tab = 0; tab < 40 && faceFocus(window) != field; ++tab) {
        press(window, Qt::Key_Tab);
        visits += gridHasFocus(window) ? 1 : 0;
    }
    EXPECT_EQ(faceFocus(window), field) << "Tab never came round to the address field";
    EXPECT_EQ(visits, 0) << "the list came elsewhere in the Tab order";

    // In the About view the hidden list is not visited.
    window.Flash_FSCommand(QStringLiteral("IDC_FS_About"), {});
    QMetaObject::invokeMethod(root, "showView", Q_ARG(QVariant, QStringLiteral("About")));
    settle();
    for (int tab = 0; tab < 20; ++tab) {
        press(window, Qt::Key_Tab);
        ASSERT_FALSE(gridHasFocus(window));
    }
}

// F1 opens the help, and Ctrl+Q quits, wherever the focus is in the window.
TEST_F(WindowListTest, FOneAndCtrlQWorkFromTheListAndFromAnEditedName)
{
    frmMain& window = startWithItems(2);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    grid(window).setFocus();
    grid(window).setCurrentIndex(grid(window).model()->index(0, ListGrid::FileNameColumn));
    press(window, Qt::Key_F1);
    ASSERT_NE(window.help(), nullptr) << "F1 in the list opened no help";
    EXPECT_TRUE(window.help()->isVisible());
    window.help()->hide();

    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    grid(window).setFocus();
    press(window, Qt::Key_F2);
    ASSERT_NE(QApplication::focusWidget(), &grid(window)) << "no name editor";
    press(window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(window.ended());
    EXPECT_EQ(m_quits, 1);
}

TEST_F(WindowListTest, AFailedItemsReasonIsOnEveryCellOfItsRowAndInTheStatusLineWhenSelectedOrNewest)
{
    frmMain& window = startWithItems(3);
    const std::string reason = "The server says the video is not there (status 404)";
    // As the runner ends an item that failed.
    window.list().setStatus(1, "ERROR");
    window.view().refreshList();
    ASSERT_TRUE(window.view().findCurrentRow(2));
    window.view().explainFailure(reason);
    window.view().forgetCurrentRow();

    DownloadGrid& g = grid(window);
    for (int column = 0; column < g.model()->columnCount(); ++column) {
        SCOPED_TRACE(column);
        EXPECT_TRUE(g.model()
                        ->index(1, column)
                        .data(Qt::ToolTipRole)
                        .toString()
                        .contains(QString::fromStdString(reason)));
        EXPECT_FALSE(g.model()
                         ->index(0, column)
                         .data(Qt::ToolTipRole)
                         .toString()
                         .contains(QString::fromStdString(reason)));
    }

    // Nothing selected: the newest failure is said; a selected row says its own, or nothing.
    auto* line = window.flash().rootObject()->findChild<QQuickItem*>(QStringLiteral("statusText"));
    ASSERT_NE(line, nullptr);
    const auto shown = [&] { return line->property("text").toString().toStdString(); };
    EXPECT_EQ(shown(), reason);
    clickCell(window, 0, 2);
    const std::string idle = shown();
    EXPECT_EQ(idle.find(reason), std::string::npos) << idle;
    press(window, Qt::Key_Down);
    EXPECT_EQ(shown(), reason);
    press(window, Qt::Key_Down);
    EXPECT_EQ(shown(), idle);
    grid(window).clearSelection();
    EXPECT_EQ(shown(), reason);

    // A later failure is the newest; once it is removed, the one before it is said again.
    const std::string later = "Cannot write c.flv: No space left on device";
    window.list().setStatus(2, "ERROR");
    window.view().refreshList();
    ASSERT_TRUE(window.view().findCurrentRow(3));
    window.view().explainFailure(later);
    window.view().forgetCurrentRow();
    EXPECT_EQ(shown(), later);
    clickCell(window, 2, 1);
    press(window, Qt::Key_Delete);
    grid(window).clearSelection();
    settle();
    EXPECT_EQ(shown(), reason);

    // After a run, the summary comes first.
    window.screen().showRunState(RunState::Running);
    window.screen().showRunSummary({ 1, 1, false });
    EXPECT_EQ(shown(), "1 complete, 1 failed");
    window.screen().showRunState(RunState::Idle);
    ASSERT_TRUE(window.view().findCurrentRow(2));
    window.view().explainFailure(reason);
    EXPECT_EQ(shown(), "1 complete, 1 failed \u00b7 " + reason);
}

// F2 on a finished item's file name, a new name typed, Enter.
TEST_F(WindowListTest, RenamingAFinishedItemRenamesItsFileOrSaysWhyNot)
{
    const QString videos = m_home.filePath(QStringLiteral("videos"));
    ASSERT_TRUE(QDir().mkpath(videos));
    storeSetting(QStringLiteral("Download Dir"), videos);
    frmMain& window = startWithItems(3);
    const auto finish = [&](int position, const char* name, const char* content) {
        window.list().setStatus(position, "Complete");
        window.list().setFileName(position, name);
        writeFile(QDir(videos).filePath(QString::fromLatin1(name)), content);
    };
    finish(0, "first.flv", "first video");
    finish(1, "second.flv", "second video");
    window.view().refreshList();
    const auto rename = [&](int row, const QString& typed) {
        clickCell(window, row, 2);
        press(window, Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        ASSERT_TRUE(editor && grid(window).isAncestorOf(editor));
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    };

    rename(0, QStringLiteral("renamed.flv"));
    EXPECT_EQ(window.list().at(0).FileName, "renamed.flv");
    EXPECT_EQ(readFile(QDir(videos).filePath(QStringLiteral("renamed.flv"))), "first video");
    EXPECT_FALSE(QFile::exists(QDir(videos).filePath(QStringLiteral("first.flv"))));

    // Never over another file: refused, with a message, and nothing changes.
    rename(1, QStringLiteral("renamed.flv"));
    EXPECT_EQ(window.list().at(1).FileName, "second.flv");
    EXPECT_EQ(grid(window).model()->index(1, 2).data().toString(), QStringLiteral("second.flv"));
    EXPECT_EQ(readFile(QDir(videos).filePath(QStringLiteral("renamed.flv"))), "first video");
    EXPECT_EQ(readFile(QDir(videos).filePath(QStringLiteral("second.flv"))), "second video");
    ASSERT_FALSE(m_prompt.asked().empty());
    EXPECT_TRUE(m_prompt.asked().back().text.contains(QLatin1String("already")));

    // The same name rules as ever: no way out of the folder.
    rename(1, QStringLiteral("../escaped.flv"));
    EXPECT_FALSE(QFile::exists(m_home.filePath(QStringLiteral("escaped.flv"))));
    EXPECT_EQ(QDir(videos).entryList(QDir::Files | QDir::Hidden).size(), 2);

    // A waiting item's name is only the list's: no file to rename.
    rename(2, QStringLiteral("later.flv"));
    EXPECT_EQ(window.list().at(2).FileName, "later.flv");
}

// The runner finds each item's row as it starts it; the list shows it, unless the user has
// just scrolled to look at something else.
TEST_F(WindowListTest, TheListFollowsTheRunningItemUnlessTheUserJustScrolled)
{
    frmMain& window = startWithItems(40);
    DownloadGrid& g = grid(window);
    const auto inView
        = [&](int row) { return g.viewport()->rect().contains(g.visualRect(g.model()->index(row, 1))); };
    ASSERT_FALSE(inView(30));
    ASSERT_TRUE(window.view().findCurrentRow(31));
    EXPECT_TRUE(inView(30));

    // The user scrolls back to the top with the wheel.
    window.view().setFollowPause(std::chrono::milliseconds(300));
    for (int turn = 0; turn < 40; ++turn)
        window.view().scrollOneLine(-1);
    ASSERT_TRUE(inView(0));
    ASSERT_TRUE(window.view().findCurrentRow(33));
    EXPECT_TRUE(inView(0)) << "the list jumped away from where the user looks";
    EXPECT_FALSE(inView(32));

    // A moment later it follows again.
    QTest::qWait(400);
    ASSERT_TRUE(window.view().findCurrentRow(34));
    EXPECT_TRUE(inView(33));
}

} // namespace
