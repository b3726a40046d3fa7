// The window's size: the default layout, larger and maximized with the list growing and the
// face laid out around it, the default as the least, and the size kept for the next start.

#include "listview/DownloadGrid.h"
#include "listview/DownloadListController.h"
#include "queue/ListGrid.h"
#include "shell/FlashHost.h"
#include "shell/WindowEdges.h"
#include "tests/shell/ShellFixture.h"

#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QQuickItem>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <map>
#include <vector>

namespace {

const QSize Default(630, 535);
// Leaves 630 - 23 - 572 = 35 pixels to the right of the grid and 535 - 177 - 179 = 179 below it.
// The tests expect these margins to stay the same at larger sizes.
const QRect DefaultGrid(23, 177, 572, 179);

// The controls of the Download view, each where it stands in the window.
const char* const Controls[] = { "titleText", "closeButton", "minimizeButton", "addressField", "addButton",
    "startButton", "stopButton", "sitesButton", "selectAllButton", "removeButton", "clearCompleteButton",
    "retryFailedButton", "downloadDirText", "browseButton", "monitorCheck", "anySiteCheck", "statusText" };

// Gives the control's rectangle in scene coordinates, rounded outwards to whole pixels. It can be
// compared with widget geometry because the face starts at the window's own top left corner. An
// unknown name gives an invalid rectangle, which callers can test with isValid.
QRect placeOf(frmMain& window, const char* objectName)
{
    QQuickItem* item = window.flash().rootObject()->findChild<QQuickItem*>(QString::fromLatin1(objectName));
    if (!item)
        return {};
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
}

// Reads the grid's model, so the grid must have one; the tests add an address and settle before
// they call this.
int columnsWidth(const DownloadGrid& grid)
{
    int total = 0;
    for (int column = 0; column < grid.model()->columnCount(); ++column)
        total += grid.columnWidth(column);
    return total;
}

// The width of each column, in order.
std::vector<int> columnWidths(const DownloadGrid& grid)
{
    std::vector<int> widths;
    for (int column = 0; column < grid.model()->columnCount(); ++column)
        widths.push_back(grid.columnWidth(column));
    return widths;
}

// A grid gained width: the columns of texts that get cut short (addresses, names and statuses)
// each took part of it, and together all of it; the number and size columns kept theirs.
void expectTextColumnsGrew(const std::vector<int>& before, const std::vector<int>& after, int gained)
{
    ASSERT_EQ(after.size(), before.size());
    int grown = 0;
    for (std::size_t column = 0; column < before.size(); ++column) {
        SCOPED_TRACE(column);
        const int change = after[column] - before[column];
        if (column == ListGrid::IdColumn || column == ListGrid::FileSizeColumn) {
            EXPECT_EQ(change, 0);
        } else {
            EXPECT_GE(change, gained / 5);
        }
        grown += change;
    }
    EXPECT_EQ(grown, gained);
}

const QString Address = QStringLiteral("http://www.youtube.com/watch?v=abc");

void resizeTo(frmMain& window, const QSize& size)
{
    window.resize(size);
    // One round may not be enough, since handling a resize can post further events, such as those
    // of a layout.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

using WindowSizeTest = ShellTest;

} // namespace

TEST_F(WindowSizeTest, AFirstStartHasTheDefaultSizeAndLayoutAndNothingLess)
{
    frmMain& window = start();

    EXPECT_EQ(window.size(), Default);
    EXPECT_EQ(window.minimumSize(), Default);
    EXPECT_EQ(window.view().grid()->geometry(), DefaultGrid);

    // Qt holds a resize to the widget's minimum size, so asking for 400x300 has to leave both the
    // window and the grid as they were.
    resizeTo(window, QSize(400, 300));
    EXPECT_EQ(window.size(), Default);
    EXPECT_EQ(window.view().grid()->geometry(), DefaultGrid);

    // A window never resized keeps nothing: the default needs no setting.
    window.EndMe();
    EXPECT_FALSE(settingsFileExists());
}

TEST_F(WindowSizeTest, ALargerWindowGrowsTheListByAsMuchAndLaysTheFaceAroundIt)
{
    frmMain& window = start();
    window.addAddresses({ Address });
    settle();
    DownloadGrid& grid = *window.view().grid();
    ASSERT_NE(grid.model(), nullptr);
    std::map<std::string, QRect> before;
    for (const char* name : Controls) {
        before[name] = placeOf(window, name);
        ASSERT_TRUE(before[name].isValid()) << name;
    }
    const std::vector<int> widthsBefore = columnWidths(grid);
    const int spareBefore = grid.width() - columnsWidth(grid);

    const QSize gained(170, 120);
    resizeTo(window, Default + gained);

    EXPECT_EQ(window.flash().geometry(), QRect(QPoint(0, 0), Default + gained));
    EXPECT_EQ(grid.geometry(), QRect(DefaultGrid.topLeft(), DefaultGrid.size() + gained));
    // Addresses, names and statuses take the width; the columns still fill the grid as before.
    expectTextColumnsGrew(widthsBefore, columnWidths(grid), gained.width());
    EXPECT_EQ(grid.width() - columnsWidth(grid), spareBefore);
    EXPECT_EQ(grid.horizontalScrollBar()->maximum(), 0);
    for (const char* name : Controls) {
        const QRect after = placeOf(window, name);
        const QPoint moved = after.topLeft() - before[name].topLeft();
        // Each control keeps its place beside one side of the list or the other.
        EXPECT_TRUE(moved.x() == 0 || moved.x() == gained.width()) << name << " moved by " << moved.x();
        EXPECT_TRUE(moved.y() == 0 || moved.y() == gained.height()) << name << " moved by " << moved.y();
        EXPECT_FALSE(after.intersects(grid.geometry())) << name;
        EXPECT_TRUE(window.rect().contains(after)) << name;
    }
    EXPECT_EQ(placeOf(window, "closeButton").topLeft() - before["closeButton"].topLeft(),
        QPoint(gained.width(), 0));
    EXPECT_EQ(placeOf(window, "statusText").y() - before["statusText"].y(), gained.height());

    // And back: the default layout as it was.
    resizeTo(window, Default);
    EXPECT_EQ(grid.geometry(), DefaultGrid);
    EXPECT_EQ(columnWidths(grid), widthsBefore);
    for (const char* name : Controls)
        EXPECT_EQ(placeOf(window, name), before[name]) << name;
}

// A column that the user widened by its header's edge keeps that width through a larger
// window and back, as the others keep theirs.
TEST_F(WindowSizeTest, AColumnTheUserWidenedKeepsItsWidthThroughALargerWindowAndBack)
{
    frmMain& window = start();
    window.addAddresses({ Address });
    settle();
    DownloadGrid& grid = *window.view().grid();
    ASSERT_NE(grid.model(), nullptr);
    grid.horizontalHeader()->resizeSection(
        ListGrid::FileNameColumn, grid.columnWidth(ListGrid::FileNameColumn) + 30);
    const std::vector<int> widened = columnWidths(grid);

    resizeTo(window, Default + QSize(170, 0));
    expectTextColumnsGrew(widened, columnWidths(grid), 170);
    resizeTo(window, Default);
    EXPECT_EQ(columnWidths(grid), widened);
}

// A list empty at the start gets its first rows in a window made larger before: the columns
// fill the larger grid as they do a grid made larger with its rows.
TEST_F(WindowSizeTest, AListEmptyAtTheStartFillsTheWidthOfAWindowMadeLargerBefore)
{
    frmMain& atDefault = start();
    atDefault.addAddresses({ Address });
    settle();
    const DownloadGrid& defaultGrid = *atDefault.view().grid();
    const std::vector<int> widthsAtDefault = columnWidths(defaultGrid);
    const int spareAtDefault = defaultGrid.width() - columnsWidth(defaultGrid);
    const QSize gained(170, 120);
    resizeTo(atDefault, Default + gained);
    const std::vector<int> widthsGrown = columnWidths(defaultGrid);
    m_window.reset();
    settle();

    QDir(m_home.filePath(QStringLiteral("data"))).removeRecursively();
    frmMain& window = start();
    ASSERT_TRUE(window.list().IsListEmpty());
    resizeTo(window, Default + gained);
    window.addAddresses({ Address });
    settle();
    DownloadGrid& grid = *window.view().grid();
    ASSERT_NE(grid.model(), nullptr);
    expectTextColumnsGrew(widthsAtDefault, columnWidths(grid), gained.width());
    EXPECT_EQ(columnWidths(grid), widthsGrown);
    EXPECT_EQ(grid.width() - columnsWidth(grid), spareAtDefault);
    EXPECT_EQ(grid.horizontalScrollBar()->maximum(), 0);

    // Emptied and filled again, at the default size: the default layout.
    window.view().SelectAll();
    window.view().RemoveSelected();
    ASSERT_TRUE(window.list().IsListEmpty());
    resizeTo(window, Default);
    window.addAddresses({ Address });
    settle();
    EXPECT_EQ(columnWidths(grid), widthsAtDefault);
}

TEST_F(WindowSizeTest, ADoubleClickOnTheTitleRowMaximizesAndRestores)
{
    frmMain& window = start();
    // A point of the title row with no control on it.
    const QPoint grip(390, 22);

    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, grip);
    QCoreApplication::processEvents();
    ASSERT_TRUE(window.isMaximized());
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // The new size may arrive some time after the state changes, so this waits up to 20 times 10
    // ms. The loop itself decides nothing; the expectation after it does.
    for (int i = 0; i < 20 && window.size() != available.size(); ++i)
        QTest::qWait(10);
    EXPECT_EQ(window.size(), available.size());
    // The grid takes up the whole difference between the screen's available area and the default
    // size, as it does after an ordinary resize.
    EXPECT_EQ(window.view().grid()->size(), DefaultGrid.size() + (available.size() - Default));

    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, grip);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.isMaximized());
    for (int i = 0; i < 20 && window.size() != Default; ++i)
        QTest::qWait(10);
    EXPECT_EQ(window.size(), Default);
    EXPECT_EQ(window.view().grid()->geometry(), DefaultGrid);
}

TEST_F(WindowSizeTest, TheSizeAtTheShutdownIsTheSizeOfTheNextStart)
{
    frmMain& first = start();
    first.addAddresses({ Address });
    settle();
    const std::vector<int> widthsAtDefault = columnWidths(*first.view().grid());
    const int spareAtDefault = first.view().grid()->width() - columnsWidth(*first.view().grid());
    resizeTo(first, QSize(700, 560));
    const std::vector<int> widthsGrown = columnWidths(*first.view().grid());
    first.EndMe();
    EXPECT_EQ(storedSetting(QStringLiteral("Window Size")), QStringLiteral("700x560"));

    // The list comes back too, into a grid laid out for the default size and then grown.
    frmMain& again = start();
    DownloadGrid& grid = *again.view().grid();
    EXPECT_EQ(again.size(), QSize(700, 560));
    EXPECT_EQ(grid.geometry(), QRect(23, 177, 572 + 70, 179 + 25));
    ASSERT_NE(grid.model(), nullptr);
    expectTextColumnsGrew(widthsAtDefault, columnWidths(grid), 70);
    EXPECT_EQ(columnWidths(grid), widthsGrown);
    EXPECT_EQ(grid.width() - columnsWidth(grid), spareAtDefault);
}

TEST_F(WindowSizeTest, AKeptSizeIsFittedToTheScreenAndNeverBelowTheDefault)
{
    const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
    // The expected sizes below rest on a screen that can hold the default. On a smaller one,
    // fitting to the screen and keeping the minimum would contradict each other.
    ASSERT_GE(available.width(), Default.width());
    ASSERT_GE(available.height(), Default.height());
    // Each axis is held between the default and the screen by itself, so "300x4000" gives 630 by
    // the available height. Text that is not two plain numbers is dropped as a whole: "-700x600"
    // gives the default 630x535, not 630x600. Blanks around the numbers are allowed.
    const struct {
        const char* stored;
        QSize expected;
    } cases[] = {
        { "640x540", QSize(640, 540) },
        { " 700 x 550 ", QSize(700, 550) },
        { "5000x4000", available },
        { "5000x540", QSize(available.width(), 540) },
        { "300x200", Default },
        { "300x4000", QSize(630, available.height()) },
        { "wide", Default },
        { "700x", Default },
        { "-700x600", Default },
        { "", Default },
    };
    for (const auto& c : cases) {
        // Stored before start, because the size is read when the window is built.
        storeSetting(QStringLiteral("Window Size"), QString::fromLatin1(c.stored));
        frmMain& window = start();
        EXPECT_EQ(window.size(), c.expected) << c.stored;
        EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(window.frameGeometry()))
            << c.stored;
        EXPECT_EQ(window.view().grid()->size(), DefaultGrid.size() + (c.expected - Default)) << c.stored;
        // Ends this case's window before the next one starts with another stored size. The
        // reference window must not be used after this.
        m_window.reset();
        settle();
    }
}

TEST(WindowEdgesTest, TheMarginAlongEachEdgeAndCornerPullsThatWay)
{
    const QSize size(630, 535);
    // The margin is five pixels deep on the sides: x from 0 to 4 is the left edge and 5 is not;
    // 630 - 5 = 625 to 629 is the right edge and 624 is not. Near a corner both axes match and the
    // edges are combined, as at (629, 2).
    const struct {
        QPoint point;
        Qt::Edges edges;
    } cases[] = {
        { { 300, 200 }, {} },
        { { 5, 5 }, {} },
        { { 0, 200 }, Qt::LeftEdge },
        { { 4, 200 }, Qt::LeftEdge },
        { { 629, 200 }, Qt::RightEdge },
        { { 625, 200 }, Qt::RightEdge },
        { { 624, 200 }, {} },
        { { 300, 0 }, Qt::TopEdge },
        { { 300, 534 }, Qt::BottomEdge },
        { { 0, 0 }, Qt::LeftEdge | Qt::TopEdge },
        { { 629, 534 }, Qt::RightEdge | Qt::BottomEdge },
        { { 629, 2 }, Qt::RightEdge | Qt::TopEdge },
        { { 1, 533 }, Qt::LeftEdge | Qt::BottomEdge },
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowEdges::edgesAt(c.point, size), c.edges) << c.point.x() << "," << c.point.y();
}

TEST_F(WindowSizeTest, APressOnTheEdgeIsTheWindowManagersAndNotTheFaces)
{
    frmMain& window = start();
    QWindow* handle = window.windowHandle();
    ASSERT_NE(handle, nullptr);

    // Over the bottom edge the pointer shows the way; inside it is the window's own again.
    QTest::mouseMove(handle, QPoint(300, 533));
    // overrideCursor is null when none is set. The arrow stands in for it, so the comparison fails
    // cleanly and no null pointer is read.
    EXPECT_EQ(
        QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape() : Qt::ArrowCursor,
        Qt::SizeVerCursor);
    QTest::mouseMove(handle, QPoint(300, 300));
    // Null, not merely another shape: the override applies to the whole application and would
    // otherwise stay on after the pointer left the edge.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // A press on the title row's top edge resizes, so it does not move the window as the title row would.
    int commands = 0;
    // Counts what the face reports. A press that the window's edge takes must not reach the face,
    // so it leaves the count at 0.
    QObject::connect(&window.flash(), &FlashHost::FSCommand, &window, [&commands] { ++commands; });
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(390, 1));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(390, 1));
    EXPECT_EQ(commands, 0);
    // The same column, but at y 22, below the margin. The count rising to 1 here shows that the
    // earlier 0 came from the edge and not from a press that the face ignores anyway.
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(390, 22));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(390, 22));
    EXPECT_EQ(commands, 1);
}
