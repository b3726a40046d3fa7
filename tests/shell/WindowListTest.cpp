// The list as a person works it in the real window: with keys and clicks on the grid
// and on the face's toolbar.

#include "listview/DownloadGrid.h"
#include "listview/DownloadListView.h"
#include "shell/FlashHost.h"
#include "tests/shell/ShellFixture.h"

#include <QItemSelectionModel>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Clicks a control of the face where a person would, through the window.
void clickFace(frmMain& window, const char* objectName)
{
    QQuickItem* item = window.flash().rootObject()->findChild<QQuickItem*>(QString::fromLatin1(objectName));
    ASSERT_NE(item, nullptr) << objectName;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&window.flash(), Qt::LeftButton, {}, centre.toPoint());
}

class WindowListTest : public ShellTest {
protected:
    frmMain& startWithItems(int count)
    {
        frmMain& window = start();
        std::vector<std::string> addresses;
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
    static std::string addressAt(frmMain& window, int position) { return window.list().at(position).Video_URL; }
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

} // namespace
