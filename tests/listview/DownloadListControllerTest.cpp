#include "face/ThemeColours.h"
#include "listview/GridDelegate.h"
#include "queue/ListGrid.h"
#include "tests/listview/ViewFixture.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <new>
#include <stdexcept>

namespace {

using Column = ListGrid::Column;

class DownloadListControllerTest : public ViewFixture { };

TEST_F(DownloadListControllerTest, TheFirstFillLaysTheGridOut)
{
    EXPECT_EQ(grid().objectName(), QStringLiteral("DownloadGrid"));
    EXPECT_FALSE(m_view.GridFormatted()); // the start-up layout leaves it to the first fill
    fillWith({ "Waiting" });
    EXPECT_TRUE(m_view.GridFormatted());

    const char* captions[] = { " ", "Video URL", "Local File Name", "Download Status", "File Size" };
    // The format's widths; the row numbers and sizes take what their texts need from the addresses.
    const int widths[] = { 20, 253, 120, 113, 50 };
    int total = 0;
    for (int column = 0; column < 5; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(grid().model()->headerData(column, Qt::Horizontal).toString(),
            QString::fromLatin1(captions[column]));
        total += grid().columnWidth(column);
        if (column == Column::FileNameColumn || column == Column::StatusColumn) {
            EXPECT_EQ(grid().columnWidth(column), widths[column]);
        } else if (column != Column::UrlColumn) {
            EXPECT_GE(grid().columnWidth(column), widths[column]);
        }
        EXPECT_FALSE(grid().isColumnHidden(column));
        const Qt::ItemFlags flags = cell(0, column).flags();
        EXPECT_TRUE(flags & Qt::ItemIsSelectable);
        EXPECT_EQ(bool(flags & Qt::ItemIsEditable), column == Column::FileNameColumn);
    }
    EXPECT_EQ(total, 556);
    EXPECT_EQ(text(0, Column::IdColumn), "1");
    EXPECT_EQ(text(0, Column::UrlColumn), "http://www.putfile.com/a");
    EXPECT_EQ(text(0, Column::FileNameColumn), "a.flv");
    EXPECT_EQ(text(0, Column::StatusColumn), "Waiting");
    EXPECT_EQ(text(0, Column::FileSizeColumn), "1 KB");
}

TEST_F(DownloadListControllerTest, TheColoursAreTheListsGreens)
{
    fillWith({ "Waiting", "Complete" });
    click(1, Column::UrlColumn);
    const QImage shot = grid().grab().toImage();
    const auto at = [&](QPoint point) { return shot.pixelColor(point).name(); };

    const QRect header = grid().horizontalHeader()->geometry();
    EXPECT_EQ(at(header.topLeft() + QPoint(60, 2)), QStringLiteral("#547912"));
    // The corner above the row selectors is the header's, not the system's button face,
    // and the row selectors are one strip of it, without lines between the rows.
    EXPECT_EQ(at(QPoint(2, 2)), QStringLiteral("#547912"));
    const QRect selectors = grid().verticalHeader()->geometry();
    for (int y = selectors.top(); y < selectors.top() + 2 * grid().rowHeight(0); ++y)
        ASSERT_EQ(at(QPoint(selectors.center().x(), y)), QStringLiteral("#547912")) << y;
    const QRect row = grid().visualRect(cell(0, Column::UrlColumn)).translated(grid().viewport()->pos());
    EXPECT_EQ(at(row.topRight() + QPoint(-3, 2)), QStringLiteral("#9cb863"));
    const QRect selected = grid().visualRect(cell(1, Column::UrlColumn)).translated(grid().viewport()->pos());
    EXPECT_EQ(at(selected.topRight() + QPoint(-6, 4)), QStringLiteral("#ffc700"));
    // The frame of the current cell, 3.9:1 beside the rows and 5.6:1 beside the selection.
    EXPECT_EQ(at(selected.topLeft() + QPoint(0, 6)), QStringLiteral("#1c4f70"));
    // The row number is written dark on the rows, 5.7:1, not white (2.2:1).
    const QRect number = grid().visualRect(cell(0, Column::IdColumn)).translated(grid().viewport()->pos());
    int darkest = 255;
    for (int x = number.left(); x <= number.right(); ++x) {
        for (int y = number.top(); y <= number.bottom(); ++y)
            darkest = std::min(darkest, shot.pixelColor(x, y).lightness());
    }
    EXPECT_LT(darkest, 80);
    // Below the last row, the grid's background.
    EXPECT_EQ(at(QPoint(300, grid().height() - 4)), QStringLiteral("#cfdd63"));
}

// With more rows than the grid shows, the scroll bar begins level with the rows; beside
// the header the header's green goes on.
// The face turns dark while the list shows, and back: the grid is painted anew in the
// colours of each, from the header to the background below the last row.
TEST_F(DownloadListControllerTest, TheGridWearsTheDarkFaceAndTheLightOneAgain)
{
    fillWith({ "Waiting", "Complete" });
    click(1, Column::UrlColumn);
    for (const bool dark : { true, false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        m_view.setDarkFace(dark);
        const theme::Colours& colours = dark ? theme::dark : theme::light;
        const QImage shot = grid().grab().toImage();
        const auto at = [&](QPoint point) { return shot.pixelColor(point); };
        const QRect header = grid().horizontalHeader()->geometry();
        EXPECT_EQ(at(header.topLeft() + QPoint(60, 2)), QColor(colours.gridHeader));
        EXPECT_EQ(at(QPoint(2, 2)), QColor(colours.gridHeader));
        const QRect row = grid().visualRect(cell(0, Column::UrlColumn)).translated(grid().viewport()->pos());
        EXPECT_EQ(at(row.topRight() + QPoint(-3, 2)), QColor(colours.gridRow));
        const QRect selected
            = grid().visualRect(cell(1, Column::UrlColumn)).translated(grid().viewport()->pos());
        EXPECT_EQ(at(selected.topRight() + QPoint(-6, 4)), QColor(colours.gridSelection));
        EXPECT_EQ(at(selected.topLeft() + QPoint(0, 6)), QColor(colours.gridFocusSelected));
        EXPECT_EQ(at(QPoint(300, grid().height() - 4)), QColor(colours.gridBack));
        // The row's text in the face's ink: light on the dark rows, dark on the light ones.
        int lightest = 0;
        int darkest = 255;
        for (int x = row.left(); x <= row.right(); ++x) {
            for (int y = row.top(); y <= row.bottom(); ++y) {
                lightest = std::max(lightest, shot.pixelColor(x, y).lightness());
                darkest = std::min(darkest, shot.pixelColor(x, y).lightness());
            }
        }
        if (dark)
            EXPECT_GT(lightest, 180);
        else
            EXPECT_LT(darkest, 80);
    }
}

TEST_F(DownloadListControllerTest, TheScrollBarBeginsBelowTheHeader)
{
    fillWith(std::vector<std::string>(20, "Waiting"));
    QTest::qWait(20);
    ASSERT_TRUE(grid().verticalScrollBar()->isVisible());
    const QRect bar(
        grid().verticalScrollBar()->mapTo(&grid(), QPoint(0, 0)), grid().verticalScrollBar()->size());
    EXPECT_GE(bar.top(), grid().horizontalHeader()->geometry().bottom());
    const QImage shot = grid().grab().toImage();
    for (int y = 1; y < 22; ++y)
        ASSERT_EQ(shot.pixelColor(bar.center().x(), y).name(), QStringLiteral("#547912")) << y;
}

// The widest texts of the narrow columns show whole: the delegate cuts none of them short.
TEST_F(DownloadListControllerTest, RowNumbersUpTo32767AndSizesSuchAs500MBFitTheirColumns)
{
    fillWith({ "Waiting" });
    auto* delegate = qobject_cast<GridDelegate*>(grid().itemDelegate());
    ASSERT_NE(delegate, nullptr);
    // The widest texts, in cells of the grid's columns.
    QStandardItemModel widest(1, 5);
    widest.setItem(0, Column::IdColumn, new QStandardItem(QStringLiteral("32767")));
    const auto fits = [&](int column, const QString& text) {
        widest.setItem(0, column, new QStandardItem(text));
        QStyleOptionViewItem option;
        option.initFrom(grid().viewport());
        option.font = grid().font();
        option.fontMetrics = QFontMetrics(grid().font());
        option.rect = QRect(0, 0, grid().columnWidth(column), grid().rowHeight(0));
        return !delegate->isElided(option, widest.index(0, column), &grid());
    };
    EXPECT_TRUE(fits(Column::IdColumn, QStringLiteral("32767")));
    for (const char* size : { "500 MB", "45.8 MB", "1023 KB" })
        EXPECT_TRUE(fits(Column::FileSizeColumn, QString::fromLatin1(size))) << size;
    // The check itself: a longer text is cut.
    EXPECT_FALSE(fits(Column::FileSizeColumn, QStringLiteral("1023.5 Bytes")));
}

// Addresses that differ only at their end still look different: the middle is cut.
TEST_F(DownloadListControllerTest, ALongAddressGivesWayInTheMiddleSoThatItsEndShows)
{
    const std::string prefix = "http://www.youtube.com/watch/" + std::string(60, 'p') + "?v=";
    m_list.AddItem(prefix + "first1", "a.flv", "Waiting", "????");
    m_list.AddItem(prefix + "second", "b.flv", "Waiting", "????");
    m_view.FillDownloadGrid();
    const QImage shot = grid().viewport()->grab().toImage();
    const auto cellImage = [&](int row) {
        QRect area = grid().visualRect(cell(row, Column::UrlColumn));
        // The right part of the cell, where the ends are drawn.
        area.setLeft(area.center().x());
        const qreal scale = shot.devicePixelRatio();
        return shot.copy(QRect(area.topLeft() * scale, area.size() * scale));
    };
    EXPECT_NE(cellImage(0), cellImage(1));
}

TEST_F(DownloadListControllerTest, AnEmptyListSaysWhatToDo)
{
    const auto inkPixels = [&] {
        const QImage shot = grid().viewport()->grab().toImage();
        int dark = 0;
        for (int x = 0; x < shot.width(); ++x) {
            for (int y = 0; y < shot.height(); ++y)
                dark += shot.pixelColor(x, y).lightness() < 90 ? 1 : 0;
        }
        return dark;
    };
    EXPECT_GT(inkPixels(), 200) << "no hint while the list is empty";
    fillWith({ "Waiting" });
    m_view.SelectAll();
    m_view.RemoveSelected();
    EXPECT_EQ(m_list.count(), 0);
    EXPECT_GT(inkPixels(), 200) << "no hint once the list was emptied";
    EXPECT_EQ(QString::fromLatin1(EmptyListHint).left(17), QStringLiteral("The list is empty"));
}

TEST_F(DownloadListControllerTest, AnEmptyListShowsNoRowsAndNoMessage)
{
    fillWith({ "Waiting" });
    DownloadListModel* shown = model();
    m_list.RemoveItem(1);
    m_view.FillDownloadGrid();

    EXPECT_EQ(grid().model(), shown);
    EXPECT_EQ(grid().model()->rowCount(), 0);
    EXPECT_TRUE(m_prompt.asked().empty());
    EXPECT_FALSE(m_view.IsFilling());
}

TEST_F(DownloadListControllerTest, AChangeOfTheListReachesTheGridWithoutAFillAndAFillKeepsTheLayout)
{
    fillWith({ "Waiting", "Waiting" });
    DownloadListModel* shown = model();
    grid().setColumnWidth(Column::UrlColumn, 300);
    QSignalSpy reset(model(), &QAbstractItemModel::modelReset);
    m_list.SetItem(2, "", "", "Complete", "");
    EXPECT_EQ(text(1, Column::StatusColumn), "Complete");
    m_list.AddItem("http://www.putfile.com/c", "c.flv", "Waiting", "1 KB");
    EXPECT_EQ(text(2, Column::UrlColumn), "http://www.putfile.com/c");
    m_view.FillDownloadGrid();

    EXPECT_EQ(model(), shown);
    EXPECT_EQ(grid().model(), shown);
    EXPECT_TRUE(reset.isEmpty());
    EXPECT_EQ(grid().columnWidth(Column::UrlColumn), 300);
    EXPECT_EQ(grid().model()->headerData(Column::StatusColumn, Qt::Horizontal).toString(),
        QStringLiteral("Download Status"));
}

TEST_F(DownloadListControllerTest, AListEmptiedByACommandIsLaidOutAfreshWhenItGetsItemsAgain)
{
    fillWith({ "Complete" });
    grid().setColumnWidth(Column::UrlColumn, 300);
    m_view.ClearCompleted();
    EXPECT_FALSE(m_view.GridFormatted());

    m_list.AddItem("http://www.putfile.com/z", "z.flv", "Waiting", "????");
    m_view.FillDownloadGrid();
    EXPECT_TRUE(m_view.GridFormatted());
    EXPECT_NE(grid().columnWidth(Column::UrlColumn), 300);
    EXPECT_GE(grid().columnWidth(Column::UrlColumn), 200);
    EXPECT_EQ(grid().model()->headerData(Column::IdColumn, Qt::Horizontal).toString(), QStringLiteral(" "));
}

// A row the user has just chosen stays in view while the run starts items further down; a
// moment later the list follows the run again.
TEST_F(DownloadListControllerTest, ARowTheUserJustChoseKeepsTheListFromFollowingTheRun)
{
    for (int i = 0; i < 40; ++i)
        m_list.AddItem("http://www.putfile.com/v" + std::to_string(i), "v.flv", "Waiting", "????");
    m_view.FillDownloadGrid();
    m_view.setFollowPause(std::chrono::milliseconds(300));
    const auto inView = [&](int row) {
        return grid().viewport()->rect().contains(grid().visualRect(cell(row, Column::UrlColumn)));
    };
    ASSERT_TRUE(inView(2));
    QTest::mouseClick(
        grid().viewport(), Qt::LeftButton, {}, grid().visualRect(cell(2, Column::UrlColumn)).center());
    m_view.followItem(m_list.idAt(30));
    EXPECT_TRUE(inView(2)) << "the list jumped away from the row just chosen";

    QTest::qWait(400);
    m_view.followItem(m_list.idAt(31));
    EXPECT_TRUE(inView(31));
}

TEST_F(DownloadListControllerTest, ALongAddressShowsItsFirst219CharactersAndTheWholeInItsTooltip)
{
    const std::string address = "http://www.putfile.com/" + std::string(250, 'x');
    m_list.AddItem(address, "x.flv", "Waiting", "????");
    m_list.AddItem(address.substr(0, 219), "y.flv", "Waiting", "????");
    m_view.FillDownloadGrid();

    EXPECT_EQ(text(0, Column::UrlColumn), address.substr(0, 219));
    EXPECT_EQ(
        cell(0, Column::UrlColumn).data(Qt::ToolTipRole).toString().remove(u'\n').toStdString(), address);
    EXPECT_EQ(text(1, Column::UrlColumn), address.substr(0, 219));
    EXPECT_EQ(m_list.at(0).Video_URL, address);
}

// A long address or name comes in lines in its tooltip, broken after a separator where one
// comes late enough in a line, and never runs off the screen as one line; a short one is one
// line as it is.
TEST_F(DownloadListControllerTest, ALongAddressOrNameComesInLinesInItsTooltip)
{
    std::string query = "http://www.putfile.com/watch.html?";
    for (int i = 0; i < 40; ++i)
        query += (i ? "&param" : "param") + std::to_string(i) + "=value" + std::to_string(i);
    struct Case {
        std::string text;
        int column;
        int lines; // in the tooltip's first part, the text itself
    };
    const Case cases[] = {
        { "http://www.putfile.com/v/short", Column::UrlColumn, 1 },
        { std::string(100, 'a'), Column::UrlColumn, 1 },
        { "http://www.putfile.com/" + std::string(250, 'x'), Column::UrlColumn, 3 },
        { query, Column::UrlColumn, 0 },
        { std::string(150, 'n') + ".flv", Column::FileNameColumn, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        while (!m_list.IsListEmpty())
            m_list.RemoveItem(1);
        if (c.column == Column::UrlColumn)
            m_list.AddItem(c.text, "x.flv", "Waiting", "????");
        else
            m_list.AddItem("http://www.putfile.com/a", c.text, "Waiting", "????");
        m_view.FillDownloadGrid();
        QStringList lines = cell(0, c.column).data(Qt::ToolTipRole).toString().split(u'\n');
        // The name's tooltip goes on with a note of its own.
        if (c.column == Column::FileNameColumn)
            lines.removeLast();
        if (c.lines > 0) {
            EXPECT_EQ(lines.size(), c.lines);
        }
        EXPECT_EQ(lines.join(QString()).toStdString(), c.text);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            EXPECT_LE(lines[i].size(), 100);
            // An address's line ends at a separator where one is near its end.
            if (c.text == query && i + 1 < lines.size()) {
                EXPECT_TRUE(QStringLiteral("&=?/").contains(lines[i].back())) << lines[i].toStdString();
            }
        }
    }
}

TEST_F(DownloadListControllerTest, ACellTooNarrowForItsTextShowsItWholeAsItsTooltip)
{
    m_list.AddItem(
        "http://www.putfile.com/a", "holiday-at-the-lake-with-the-whole-family.flv", "Waiting", "45.8 MB");
    m_list.AddItem("http://www.putfile.com/b", "b.flv", "Waiting", "????");
    m_view.FillDownloadGrid();

    const auto tooltipAt = [&](int row, int column) {
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
        const QPoint at = grid().visualRect(cell(row, column)).center();
        QHelpEvent help(QEvent::ToolTip, at, grid().viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(grid().viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // A name's tooltip has the whole name, and what renaming takes out of a new one.
    const QString note = DownloadListModel::renamingNote();
    EXPECT_EQ(tooltipAt(0, Column::FileNameColumn),
        QStringLiteral("holiday-at-the-lake-with-the-whole-family.flv\n") + note);
    EXPECT_EQ(tooltipAt(1, Column::FileNameColumn), QStringLiteral("b.flv\n") + note);
    EXPECT_EQ(tooltipAt(1, Column::FileSizeColumn), QString()) << "a size that fits needs no tooltip";
    EXPECT_EQ(tooltipAt(1, Column::StatusColumn), QString());
    // The records' own tooltip comes first: for an address, the whole address.
    EXPECT_EQ(tooltipAt(0, Column::UrlColumn), QStringLiteral("http://www.putfile.com/a"));
    // In the face's colours: white on its ink, whatever the system's palette.
    QWidget* tip = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QLabel") && widget->isVisible())
            tip = widget;
    }
    ASSERT_NE(tip, nullptr);
    const QImage shot = tip->grab().toImage();
    EXPECT_EQ(shot.pixelColor(2, 2).name(), QStringLiteral("#1f2b0b"));
    int lightest = 0;
    for (int x = 0; x < shot.width(); ++x)
        lightest = std::max(lightest, shot.pixelColor(x, shot.height() / 2).lightness());
    EXPECT_GT(lightest, 200);
    QToolTip::hideText();
}

TEST_F(DownloadListControllerTest, AFillAskedForDuringAFillDoesNothing)
{
    fillWith({ "Waiting", "Waiting", "Waiting" });
    // While the next fill lets events through, a handler shortens the list and asks for a fill.
    bool nested = false;
    QTimer::singleShot(0, &m_window, [&] {
        EXPECT_TRUE(m_view.IsFilling());
        QSignalSpy reset(model(), &QAbstractItemModel::modelReset);
        m_list.RemoveItem(3);
        m_view.FillDownloadGrid();
        EXPECT_TRUE(m_view.IsFilling());
        EXPECT_TRUE(reset.isEmpty());
        nested = true;
    });
    m_view.FillDownloadGrid();

    ASSERT_TRUE(nested);
    EXPECT_FALSE(m_view.IsFilling());
    // The grid shows the list as it is now.
    ASSERT_EQ(grid().model()->rowCount(), 2);
    EXPECT_EQ(text(1, Column::UrlColumn), "http://www.putfile.com/b");
}

TEST_F(DownloadListControllerTest, TheRunnersItemIsFoundByItsIdAndAStatusChangeRepaintsOnlyItsCell)
{
    fillWith({ "Complete", "Waiting", "Waiting" });
    EXPECT_FALSE(m_view.findCurrentRow(4));
    ASSERT_TRUE(m_view.findCurrentRow(2));

    QSignalSpy changed(model(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(model(), &QAbstractItemModel::modelReset);
    QSignalSpy layout(model(), &QAbstractItemModel::layoutChanged);
    m_list.setState(1, ItemState::transferred(62));
    m_view.showCurrentRowStatus("62");
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), cell(1, Column::StatusColumn));
    EXPECT_EQ(changed[0][1].toModelIndex(), cell(1, Column::StatusColumn));
    EXPECT_TRUE(reset.isEmpty());
    EXPECT_TRUE(layout.isEmpty());
    EXPECT_EQ(text(1, Column::StatusColumn), "62");

    // An unchanged state is not written again.
    m_list.setState(1, ItemState::transferred(62));
    EXPECT_EQ(changed.size(), 1);
    // The item moved under the runner: its row follows, and its cell still takes its figures.
    m_list.MoveItemUp(2);
    m_list.setState(0, ItemState::transferred(63));
    EXPECT_EQ(text(0, Column::StatusColumn), "63");
    EXPECT_EQ(text(1, Column::StatusColumn), "Complete");
}

TEST_F(DownloadListControllerTest, AnErrorStatusExplainsTheFailureInItsTooltip)
{
    fillWith({ "Waiting", "Waiting" });
    ASSERT_TRUE(m_view.findCurrentRow(2));
    m_view.explainFailure("The server answered the video's address with status 404");
    // Not yet ERROR: nothing to explain.
    EXPECT_EQ(cell(1, Column::StatusColumn).data(Qt::ToolTipRole), QVariant());

    m_list.SetItem(2, "", "", "ERROR", "");
    m_view.FillDownloadGrid();
    EXPECT_EQ(cell(1, Column::StatusColumn).data(Qt::ToolTipRole).toString(),
        QStringLiteral(
            "The server answered the video's address with status 404 (tarvik-get --explain shows why)"));
    EXPECT_EQ(cell(0, Column::StatusColumn).data(Qt::ToolTipRole), QVariant());

    // The reason goes with its item when rows move, and with it when it goes.
    m_list.MoveItemUp(2);
    m_view.FillDownloadGrid();
    EXPECT_FALSE(cell(0, Column::StatusColumn).data(Qt::ToolTipRole).toString().isEmpty());
    m_list.RemoveItem(1);
    m_view.FillDownloadGrid();
    m_list.AddItem("http://www.putfile.com/b", "b.flv", "ERROR", "????");
    m_view.FillDownloadGrid();
    EXPECT_EQ(cell(1, Column::StatusColumn).data(Qt::ToolTipRole), QVariant());
}

// What a screen reader reads of the list: its name, the columns' names, a percentage with
// its unit, and why a failed item failed on each cell of its row, beside the ERROR shown.
TEST_F(DownloadListControllerTest, AScreenReaderHearsTheListsNameHeadersPercentagesAndFailures)
{
    fillWith({ "22", "ERROR", "Complete" });
    ASSERT_TRUE(m_view.findCurrentRow(2));
    const QString reason = QStringLiteral("The server says the video is not there (status 404)");
    m_view.explainFailure(reason.toStdString());

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&grid());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::Table);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Download list"));
    QAccessibleTableInterface* table = list->tableInterface();
    ASSERT_NE(table, nullptr);
    const char* headers[] = { "ID", "Video URL", "Local File Name", "Download Status", "File Size" };
    for (int column = 0; column < 5; ++column) {
        QAccessibleInterface* cell = table->cellAt(0, column);
        ASSERT_TRUE(cell && cell->tableCellInterface()) << column;
        const QList<QAccessibleInterface*> header = cell->tableCellInterface()->columnHeaderCells();
        ASSERT_EQ(header.size(), 1) << column;
        EXPECT_EQ(header.front()->text(QAccessible::Name), QString::fromLatin1(headers[column])) << column;
        // Qt hands the header cells over to the asker, who lets them go through the registry.
        for (QAccessibleInterface* headerCell : header)
            QAccessible::deleteAccessibleInterface(QAccessible::registerAccessibleInterface(headerCell));
    }
    // The ID column still shows no caption.
    EXPECT_EQ(grid().model()->headerData(Column::IdColumn, Qt::Horizontal).toString(), QStringLiteral(" "));

    const auto said = [&](int row, int column, QAccessible::Text what) {
        QAccessibleInterface* cell = table->cellAt(row, column);
        return cell ? cell->text(what) : QStringLiteral("<no cell>");
    };
    EXPECT_EQ(said(0, Column::StatusColumn, QAccessible::Name), QStringLiteral("22 %"));
    EXPECT_EQ(said(1, Column::StatusColumn, QAccessible::Name), QStringLiteral("ERROR"));
    EXPECT_EQ(said(2, Column::StatusColumn, QAccessible::Name), QStringLiteral("Complete"));
    for (int column = 0; column < 5; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(said(1, column, QAccessible::Description), reason);
        EXPECT_EQ(said(0, column, QAccessible::Description), QString());
    }

    // The bar moves on: the reader hears the new figure.
    ASSERT_TRUE(m_view.findCurrentRow(1));
    m_list.setStatus(0, "45.5");
    EXPECT_EQ(said(0, Column::StatusColumn, QAccessible::Name), QStringLiteral("46 %"));
}

TEST_F(DownloadListControllerTest, WheelLinesScrollOneRowEachWay)
{
    std::vector<std::string> statuses(20, "Waiting");
    fillWith(statuses);
    EXPECT_EQ(grid().rowAt(0), 0);
    m_view.scrollOneLine(+1);
    EXPECT_EQ(grid().rowAt(0), 1);
    m_view.scrollOneLine(+1);
    m_view.scrollOneLine(-1);
    EXPECT_EQ(grid().rowAt(0), 1);
    m_view.scrollOneLine(-1);
    m_view.scrollOneLine(-1);
    EXPECT_EQ(grid().rowAt(0), 0);
}

// Fills one of whose steps fails.
class FailingFillTest : public ViewFixture {
protected:
    FailingFillTest()
        : ViewFixture([this] {
            if (failure)
                failure();
        })
    {
    }
    std::function<void()> failure;
};

TEST_F(FailingFillTest, AnUnexpectedFailureIsShownInABox)
{
    struct Case {
        std::function<void()> failure;
        QString text;
    };
    const Case cases[] = {
        { [] { throw std::bad_alloc(); },
            QStringLiteral("An error occured while filling the Download list\r7:Out of memory") },
        { [] { throw std::runtime_error("No records"); },
            QStringLiteral("An error occured while filling the Download list\r5:No records") },
    };
    for (const Case& c : cases) {
        failure = c.failure;
        m_list.AddItem("http://www.putfile.com/a", "a.flv", "Waiting", "????");
        m_view.FillDownloadGrid();
        ASSERT_FALSE(m_prompt.asked().empty());
        const MessageBoxPrompt::Asked& box = m_prompt.asked().back();
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(box.title, QStringLiteral("Tarvik"));
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ(box.buttons, QMessageBox::Ok);
        EXPECT_FALSE(m_view.IsFilling());
    }
}

TEST_F(FailingFillTest, AFillThatFailsNowhereSaysNothing)
{
    fillWith({ "Waiting" });
    EXPECT_EQ(grid().model()->rowCount(), 1);
    EXPECT_TRUE(m_prompt.asked().empty());
    EXPECT_FALSE(m_view.IsFilling());
}

} // namespace
