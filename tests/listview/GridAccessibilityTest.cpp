// What a screen reader is told of the grid's cells, read through Qt's accessibility
// interfaces as the desktop's bridge reads them: a status being prepared or transferred
// is a progress bar with its percentage as value, every other cell a plain cell.

#include "queue/ListGrid.h"
#include "tests/listview/ViewFixture.h"

#include <QAccessible>
#include <QTest>
#include <optional>
#include <vector>

namespace {

using Column = ListGrid::Column;

class GridAccessibilityTest : public ViewFixture {
protected:
    QAccessibleTableInterface* table()
    {
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&grid());
        return list ? list->tableInterface() : nullptr;
    }
    QAccessibleInterface* statusCell(int row) { return table()->cellAt(row, Column::StatusColumn); }
};

} // namespace

TEST_F(GridAccessibilityTest, AStatusUnderWayIsAProgressBarWithItsPercentage)
{
    struct Case {
        const char* status;
        QAccessible::Role role;
        // The value where there is one, and the text a reader says.
        std::optional<int> value;
        const char* spoken;
    };
    const Case cases[] = {
        { "22", QAccessible::ProgressBar, 22, "22 %" },
        { "0", QAccessible::ProgressBar, 0, "0 %" },
        { "45.5", QAccessible::ProgressBar, 46, "46 %" },
        { "100", QAccessible::ProgressBar, 100, "100 %" },
        // Under way, but how far is not known.
        { "Preparing (45%)", QAccessible::ProgressBar, std::nullopt, "Preparing (45%)" },
        { "Preparing...", QAccessible::ProgressBar, std::nullopt, "Preparing..." },
        { "1.2 MB so far..", QAccessible::ProgressBar, std::nullopt, "1.2 MB so far.." },
        // Every other state keeps its text.
        { "Waiting", QAccessible::Cell, std::nullopt, "Waiting" },
        { "Complete", QAccessible::Cell, std::nullopt, "Complete" },
        { "ERROR", QAccessible::Cell, std::nullopt, "ERROR" },
        { "Cancelled", QAccessible::Cell, std::nullopt, "Cancelled" },
        { "Retrying in 4 s (2 of 5)", QAccessible::Cell, std::nullopt, "Retrying in 4 s (2 of 5)" },
    };
    std::vector<std::string> statuses;
    for (const Case& c : cases)
        statuses.emplace_back(c.status);
    fillWith(statuses);
    ASSERT_NE(table(), nullptr);

    for (int row = 0; row < static_cast<int>(std::size(cases)); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(c.status);
        QAccessibleInterface* cell = statusCell(row);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->role(), c.role);
        EXPECT_EQ(cell->text(QAccessible::Name), QString::fromLatin1(c.spoken));
        EXPECT_EQ(cell->text(QAccessible::Value),
            c.role == QAccessible::ProgressBar ? QString::fromLatin1(c.spoken) : QString());
        // Still a cell of its table, under its column's header.
        ASSERT_NE(cell->tableCellInterface(), nullptr);
        EXPECT_EQ(cell->tableCellInterface()->rowIndex(), row);
        EXPECT_EQ(cell->tableCellInterface()->columnIndex(), Column::StatusColumn);
        EXPECT_EQ(cell->parent(), QAccessible::queryAccessibleInterface(&grid()));
        QAccessibleValueInterface* value = cell->valueInterface();
        ASSERT_EQ(value != nullptr, c.value.has_value());
        if (value) {
            EXPECT_EQ(value->currentValue().toInt(), *c.value);
            EXPECT_EQ(value->minimumValue().toInt(), 0);
            EXPECT_EQ(value->maximumValue().toInt(), 100);
            // A reader cannot move a download's progress.
            value->setCurrentValue(5);
            EXPECT_EQ(value->currentValue().toInt(), *c.value);
            EXPECT_TRUE(cell->state().readOnly);
        }
        // The other cells of the row are plain cells with their text.
        QAccessibleInterface* name = table()->cellAt(row, Column::FileNameColumn);
        EXPECT_EQ(name->role(), QAccessible::Cell);
        EXPECT_EQ(name->valueInterface(), nullptr);
        EXPECT_EQ(name->text(QAccessible::Name), QString::fromStdString(text(row, Column::FileNameColumn)));
    }
}

// The reader keeps the cell it was given while the run writes to it.
TEST_F(GridAccessibilityTest, TheCellAReaderHoldsFollowsTheRun)
{
    fillWith({ "Complete", "Waiting" });
    ASSERT_TRUE(m_view.findCurrentRow(2));
    QAccessibleInterface* cell = statusCell(1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->role(), QAccessible::Cell);

    m_list.setStatus(1, "22");
    EXPECT_EQ(statusCell(1), cell);
    EXPECT_EQ(cell->role(), QAccessible::ProgressBar);
    ASSERT_NE(cell->valueInterface(), nullptr);
    EXPECT_EQ(cell->valueInterface()->currentValue().toInt(), 22);
    m_list.setStatus(1, "23.4");
    EXPECT_EQ(cell->text(QAccessible::Value), QStringLiteral("23 %"));
    EXPECT_EQ(cell->valueInterface()->currentValue().toInt(), 23);

    m_list.setStatus(1, "Complete");
    EXPECT_EQ(cell->role(), QAccessible::Cell);
    EXPECT_EQ(cell->valueInterface(), nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("Complete"));
}

// The grid's children are numbered row by row, the headers first, as the grid numbers the
// cell in its focus events: each child knows its number back, and the focus is on the
// cell the keyboard is on.
TEST_F(GridAccessibilityTest, ChildrenAreNumberedAsTheGridsFocusEventsNumberThem)
{
    fillWith({ "Waiting", "22", "ERROR" });
    grid().setFocus();
    click(0, Column::UrlColumn);
    QTest::keyClick(&grid(), Qt::Key_Down);
    QTest::keyClick(&grid(), Qt::Key_Right);
    QTest::keyClick(&grid(), Qt::Key_Right);

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&grid());
    const int width = table()->columnCount() + 1;
    ASSERT_EQ(list->childCount(), (table()->rowCount() + 1) * width);
    EXPECT_EQ(list->child(0)->role(), QAccessible::Pane);
    EXPECT_EQ(list->child(1 + Column::UrlColumn)->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(list->child(1 + Column::UrlColumn)->text(QAccessible::Name), QStringLiteral("Video URL"));
    EXPECT_EQ(list->child(2 * width)->role(), QAccessible::RowHeader);
    // The keyboard's cell: row 1, the status column, by the view's own numbering.
    EXPECT_EQ(list->child(2 * width + 1 + Column::StatusColumn), table()->cellAt(1, Column::StatusColumn));
    QAccessibleInterface* focused = list->focusChild();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused, table()->cellAt(1, Column::StatusColumn));
    EXPECT_EQ(focused->text(QAccessible::Name), QStringLiteral("22 %"));
    EXPECT_TRUE(focused->state().focused);
    for (int child = 0; child < list->childCount(); ++child)
        EXPECT_EQ(list->indexOfChild(list->child(child)), child) << child;
}

// A refill binds new records, and rows move: a reader never gets a cell of the old ones.
TEST_F(GridAccessibilityTest, AfterARefillEachCellReadsItsNewRow)
{
    fillWith({ "22", "Waiting", "Complete" });
    QAccessibleInterface* before = statusCell(0);
    ASSERT_EQ(before->role(), QAccessible::ProgressBar);
    m_list.RemoveItem(1);
    m_view.FillDownloadGrid();

    EXPECT_EQ(table()->rowCount(), 2);
    QAccessibleInterface* after = statusCell(0);
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE(after->isValid());
    EXPECT_EQ(after->text(QAccessible::Name), QStringLiteral("Waiting"));
    EXPECT_EQ(after->role(), QAccessible::Cell);
    EXPECT_EQ(statusCell(1)->text(QAccessible::Name), QStringLiteral("Complete"));
    EXPECT_EQ(statusCell(2), nullptr);
}
