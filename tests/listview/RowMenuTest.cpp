// The rows' menu on the real grid: opened by the menu key, Shift+F10 and a right click,
// its entries enabled where they apply, each doing what the list's own key does.

#include "listview/RowMenu.h"

#include "queue/ListGrid.h"
#include "tests/listview/ViewFixture.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <gmock/gmock.h>

namespace {

using Column = ListGrid::Column;

class RowMenuTest : public ViewFixture {
protected:
    void TearDown() override { m_view.rowMenu().hide(); }

    // The menu as it stands open, or null.
    RowMenu* openMenu() const
    {
        auto* menu = qobject_cast<RowMenu*>(QApplication::activePopupWidget());
        return menu && menu->isVisible() ? menu : nullptr;
    }
    void rightClick(int row, int column)
    {
        const QPoint at = grid().visualRect(cell(row, column)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid().viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid().viewport(), &event);
    }
    // Which entries are enabled: c(opy), r(ename), u(p), d(own), x (remove).
    static std::string enabled(const RowMenu& menu)
    {
        std::string entries;
        const std::pair<QAction*, char> all[] = { { menu.copyAddress(), 'c' }, { menu.rename(), 'r' },
            { menu.moveUp(), 'u' }, { menu.moveDown(), 'd' }, { menu.remove(), 'x' } };
        for (const auto& [action, letter] : all)
            entries += action->isEnabled() ? letter : '-';
        return entries;
    }
};

TEST_F(RowMenuTest, TheMenuKeyShiftF10AndARightClickOpenItForTheRowsChosen)
{
    fillWith({ "Waiting", "Complete", "ERROR" });
    grid().setFocus();

    struct Case {
        const char* how;
        std::function<void()> open;
        const char* enabled;
    };
    const Case cases[] = {
        { "menu key on the first row",
            [&] {
                grid().setCurrentIndex(cell(0, Column::UrlColumn));
                QTest::keyClick(&grid(), Qt::Key_Menu);
            },
            "cr-dx" },
        { "Shift+F10 on the middle row",
            [&] {
                grid().setCurrentIndex(cell(1, Column::StatusColumn));
                QTest::keyClick(&grid(), Qt::Key_F10, Qt::ShiftModifier);
            },
            "crudx" },
        { "right click on the last row", [&] { rightClick(2, Column::FileNameColumn); }, "cru-x" },
        { "right click inside a selection of two rows",
            [&] {
                click(0, Column::UrlColumn);
                click(1, Column::UrlColumn, Qt::ShiftModifier);
                rightClick(0, Column::UrlColumn);
            },
            "c--dx" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        m_view.rowMenu().hide();
        c.open();
        RowMenu* menu = openMenu();
        ASSERT_NE(menu, nullptr) << "no menu";
        EXPECT_EQ(enabled(*menu), c.enabled);
        // Each entry shows the key that does the same.
        EXPECT_EQ(menu->remove()->shortcut(), QKeySequence(Qt::Key_Delete));
        EXPECT_TRUE(menu->remove()->isShortcutVisibleInContextMenu());
    }
    // A right click beside the rows opens nothing.
    m_view.rowMenu().hide();
    m_list.RemoveItem(3);
    m_list.RemoveItem(2);
    m_view.FillDownloadGrid();
    const QPoint below(40, grid().viewport()->height() - 4);
    QContextMenuEvent beside(QContextMenuEvent::Mouse, below, grid().viewport()->mapToGlobal(below));
    QApplication::sendEvent(grid().viewport(), &beside);
    EXPECT_EQ(openMenu(), nullptr);
}

TEST_F(RowMenuTest, EachEntryDoesWhatItsKeyDoes)
{
    fillWith({ "Waiting", "Complete", "ERROR", "Waiting" });
    grid().setFocus();
    const auto chooseOn = [&](int row, QAction* (RowMenu::*entry)() const) {
        m_view.rowMenu().hide();
        rightClick(row, Column::UrlColumn);
        RowMenu* menu = openMenu();
        ASSERT_NE(menu, nullptr);
        (menu->*entry)()->trigger();
        menu->hide();
    };

    // Copy address: the whole addresses of the rows chosen; Ctrl+C in the list the same.
    chooseOn(1, &RowMenu::copyAddress);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("http://www.putfile.com/b"));
    click(2, Column::UrlColumn);
    click(3, Column::UrlColumn, Qt::ShiftModifier);
    QTest::keyClick(&grid(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
        QStringLiteral("http://www.putfile.com/c\nhttp://www.putfile.com/d"));

    chooseOn(2, &RowMenu::moveUp);
    EXPECT_EQ(listLetters(), "acbd");
    chooseOn(0, &RowMenu::moveDown);
    EXPECT_EQ(listLetters(), "cabd");
    chooseOn(3, &RowMenu::remove);
    EXPECT_EQ(listLetters(), "cab");
    EXPECT_EQ(gridLetters(), "cab");

    // Rename opens the editor of the row's file name.
    chooseOn(1, &RowMenu::rename);
    auto* editor = grid().findChild<QLineEdit*>();
    ASSERT_TRUE(editor && editor->isVisible()) << "no editor";
    EXPECT_EQ(editor->text(), QStringLiteral("a.flv"));
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("lake?.flv"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(m_list.at(1).FileName, "lake.flv");
}

// The entries on an item: Open and Open folder on one row, Copy video address once that
// address is known, Retry on failed and cancelled rows; each asks the window for it.
TEST_F(RowMenuTest, TheEntriesOnItemsApplyWhereTheyCanAndAskForIt)
{
    fillWith({ "Waiting", "Complete", "ERROR", "Cancelled" });
    m_view.setVideoAddressKnown([](int position) { return position == 1; });
    std::vector<std::string> asked;
    const auto note = [&](const char* what) {
        return [&asked, what](int position) { asked.push_back(what + std::to_string(position)); };
    };
    QObject::connect(&m_view, &DownloadListController::openRequested, note("open "));
    QObject::connect(&m_view, &DownloadListController::showInFolderRequested, note("folder "));
    QObject::connect(&m_view, &DownloadListController::copyVideoAddressRequested, note("video "));
    QObject::connect(
        &m_view, &DownloadListController::retryRequested, &m_view, [&](const std::vector<int>& positions) {
            std::string text = "retry";
            for (const int position : positions)
                text += " " + std::to_string(position);
            asked.push_back(text);
        });
    grid().setFocus();
    // o(pen), f(older), v(ideo address), r(etry).
    const auto entries = [](const RowMenu& menu) {
        std::string letters;
        const std::pair<QAction*, char> all[] = { { menu.open(), 'o' }, { menu.openFolder(), 'f' },
            { menu.copyVideoAddress(), 'v' }, { menu.retry(), 'r' } };
        for (const auto& [action, letter] : all)
            letters += action->isEnabled() ? letter : '-';
        return letters;
    };
    struct Case {
        int row;
        int throughRow;
        const char* enabled;
        QAction* (RowMenu::*entry)() const;
        const char* asks;
    };
    const Case cases[] = {
        { 0, 0, "-f--", &RowMenu::openFolder, "folder 0" },
        { 1, 1, "ofv-", &RowMenu::open, "open 1" },
        { 1, 1, "ofv-", &RowMenu::copyVideoAddress, "video 1" },
        { 2, 2, "-f-r", &RowMenu::retry, "retry 2" },
        { 1, 3, "---r", &RowMenu::retry, "retry 1 2 3" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asks);
        m_view.rowMenu().hide();
        click(c.row, Column::UrlColumn);
        if (c.throughRow != c.row)
            click(c.throughRow, Column::UrlColumn, Qt::ShiftModifier);
        rightClick(c.row, Column::UrlColumn);
        RowMenu* menu = openMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(entries(*menu), c.enabled);
        asked.clear();
        (menu->*c.entry)()->trigger();
        EXPECT_THAT(asked, ::testing::ElementsAre(c.asks));
    }
    m_view.rowMenu().hide();

    // Ctrl+R in the list retries as the entry does, which shows that key; Open shows Enter.
    RowMenu& menu = m_view.rowMenu();
    EXPECT_EQ(menu.retry()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    EXPECT_TRUE(menu.open()->text().endsWith(QStringLiteral("\tEnter"))) << menu.open()->text().toStdString();
    click(3, Column::StatusColumn);
    asked.clear();
    QTest::keyClick(&grid(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_THAT(asked, ::testing::ElementsAre("retry 3"));
}

// The list does not scroll away to follow the run from under the rows that the open menu
// acts on.
TEST_F(RowMenuTest, TheListStaysUnderTheOpenMenu)
{
    std::vector<std::string> statuses(40, "Waiting");
    fillWith(statuses);
    // The menu alone holds the list: not the pause after the click that chose the row.
    m_view.setFollowPause(std::chrono::milliseconds(0));
    const auto inView = [&](int row) {
        return grid().viewport()->rect().contains(grid().visualRect(cell(row, Column::UrlColumn)));
    };
    rightClick(1, Column::UrlColumn);
    ASSERT_NE(openMenu(), nullptr);
    m_view.followItem(m_list.idAt(35));
    EXPECT_TRUE(inView(1)) << "the list scrolled away from under the menu";

    m_view.rowMenu().hide();
    m_view.followItem(m_list.idAt(36));
    EXPECT_TRUE(inView(36));
}

} // namespace
