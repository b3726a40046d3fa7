#include "face/ThemeColours.h"
#include "queue/ListGrid.h"
#include "tests/listview/ViewFixture.h"
#include "tests/support/Contrast.h"

#include <QImage>
#include <QLineEdit>
#include <algorithm>

namespace {

using Column = ListGrid::Column;

// Names typed into the grid's file-name cell, as a user does it: F2 (or a
// double click), the text, and Enter.
class FileNameEditTest : public ViewFixture {
protected:
    FileNameEditTest()
    {
        m_list.AddItem("http://www.putfile.com/a", "old.flv", "Waiting", "????");
        m_list.AddItem("http://www.putfile.com/b", "other.flv", "Waiting", "????");
        m_view.FillDownloadGrid();
    }

    QLineEdit* editor() { return grid().findChild<QLineEdit*>(); }

    // Opens the editor of row 0's cell in column with F2; the editor, or none.
    QLineEdit* openWithF2(int column = Column::FileNameColumn)
    {
        click(0, column);
        QTest::keyClick(&grid(), Qt::Key_F2);
        QLineEdit* line = editor();
        return line && line->isVisible() ? line : nullptr;
    }
    // Double-clicks row 1's cell in column, as a user's first click selects it; the editor, or none.
    QLineEdit* openWithDoubleClick(int column)
    {
        const QPoint point = grid().visualRect(cell(1, column)).center();
        QTest::mousePress(grid().viewport(), Qt::LeftButton, {}, point);
        QTest::mouseRelease(grid().viewport(), Qt::LeftButton, {}, point);
        QTest::mouseDClick(grid().viewport(), Qt::LeftButton, {}, point);
        QLineEdit* line = editor();
        return line && line->isVisible() ? line : nullptr;
    }
    void type(QLineEdit* line, const QString& text, Qt::Key end = Qt::Key_Return)
    {
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Backspace);
        QTest::keyClicks(line, text);
        QTest::keyClick(line, end);
        // The view commits and closes the editor on its next pass.
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(FileNameEditTest, ATypedNameIsCleanedInTheCellAndTheList)
{
    struct Case {
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {
        { "my:video?.flv", "myvideo.flv" },
        { "Q&A \"part 1\".flv", "QA part 1.flv" },
        { "  spaced.flv ", "  spaced.flv " },
        { "a\\b/c*d<e>f|g.flv", "abcdefg.flv" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QLineEdit* line = openWithF2();
        ASSERT_NE(line, nullptr);
        DownloadListModel* shown = model();
        type(line, QString::fromUtf8(c.typed));
        EXPECT_EQ(text(0, Column::FileNameColumn), c.kept);
        EXPECT_EQ(m_list.at(0).FileName, c.kept);
        // Grid and list agree without a refresh; the other item is untouched.
        EXPECT_EQ(model(), shown);
        EXPECT_EQ(m_list.at(1).FileName, "other.flv");
        EXPECT_EQ(m_list.at(0).Video_URL, "http://www.putfile.com/a");
        EXPECT_EQ(m_list.at(0).statusText(), "Waiting");
    }
}

TEST_F(FileNameEditTest, ANameWithNothingUsableLeftIsRefused)
{
    // Dots alone name the folder itself or the one above it, no file in it.
    for (const char* typed : { "", "::??", "\"&|", "Enter File Name", "..", ".", "/../" }) {
        SCOPED_TRACE(typed);
        QLineEdit* line = openWithF2();
        ASSERT_NE(line, nullptr);
        type(line, QString::fromUtf8(typed));
        EXPECT_EQ(text(0, Column::FileNameColumn), "old.flv");
        EXPECT_EQ(m_list.at(0).FileName, "old.flv");
        EXPECT_TRUE(m_prompt.asked().empty());
    }
}

TEST_F(FileNameEditTest, EscapeCancelsTheEdit)
{
    QLineEdit* line = openWithF2();
    ASSERT_NE(line, nullptr);
    type(line, QStringLiteral("new.flv"), Qt::Key_Escape);
    EXPECT_EQ(text(0, Column::FileNameColumn), "old.flv");
    EXPECT_EQ(m_list.at(0).FileName, "old.flv");
}

TEST_F(FileNameEditTest, ADoubleClickOpensTheEditor)
{
    QLineEdit* line = openWithDoubleClick(Column::FileNameColumn);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QStringLiteral("other.flv"));
    type(line, QStringLiteral("renamed.flv"));
    EXPECT_EQ(m_list.at(1).FileName, "renamed.flv");
}

TEST_F(FileNameEditTest, TheNameIsTheOneCellThatEdits)
{
    // F2 on any cell of the row, as its menu's Rename says, edits the row's name.
    std::string name = "old.flv";
    for (int column : { Column::IdColumn, Column::UrlColumn, Column::StatusColumn, Column::FileSizeColumn }) {
        SCOPED_TRACE(column);
        QLineEdit* line = openWithF2(column);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text().toStdString(), name);
        EXPECT_EQ(line->geometry(), grid().visualRect(cell(0, Column::FileNameColumn)));
        name = "from " + std::to_string(column) + ".flv";
        type(line, QString::fromStdString(name));
        EXPECT_EQ(m_list.at(0).FileName, name);
        // Nor can the records be written there from outside an editor.
        EXPECT_FALSE(grid().model()->setData(cell(0, column), QStringLiteral("x")));
    }
    EXPECT_EQ(text(0, Column::UrlColumn), "http://www.putfile.com/a");
    EXPECT_EQ(m_list.at(0).statusText(), "Waiting");
}

// A run names a waiting item from its server while the user types a name for it.
TEST_F(FileNameEditTest, TheRunNamingTheItemLeavesANameBeingTypedAlone)
{
    struct Case {
        const char* typed; // nothing: the editor is opened and left untouched
        const char* shown; // in the editor once the run has named the item
        const char* kept;
    };
    const Case cases[] = {
        { "", "server.flv", "server.flv" },
        { "holiday", "holiday", "holiday.flv" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        m_list.setFileName(0, "Waiting (Auto Detect)");
        QLineEdit* line = openWithF2();
        ASSERT_NE(line, nullptr);
        if (*c.typed) {
            line->selectAll();
            QTest::keyClicks(line, QString::fromUtf8(c.typed));
        }
        m_list.setFileName(0, "server.flv");
        EXPECT_EQ(line->text().toStdString(), c.shown);
        // The rest of the name comes after the run's change.
        type(line, line->text() + (*c.typed ? QStringLiteral(".flv") : QString()));
        EXPECT_EQ(m_list.at(0).FileName, c.kept);
        EXPECT_EQ(text(0, Column::FileNameColumn), c.kept);
    }
}

// While a name is typed, the list does not scroll away to follow the run.
TEST_F(FileNameEditTest, TheListStaysOnANameBeingTyped)
{
    for (int i = 0; i < 40; ++i)
        m_list.AddItem("http://www.putfile.com/more" + std::to_string(i), "more.flv", "Waiting", "????");
    m_view.FillDownloadGrid();
    // The editor alone holds the list: not the pause after the click that chose the row.
    m_view.setFollowPause(std::chrono::milliseconds(0));
    const auto inView = [&](int row) {
        return grid().viewport()->rect().contains(grid().visualRect(cell(row, Column::FileNameColumn)));
    };
    QLineEdit* line = openWithF2();
    ASSERT_NE(line, nullptr);
    QTest::keyClicks(line, QStringLiteral("half"));
    m_view.followItem(m_list.idAt(35));
    EXPECT_TRUE(inView(0)) << "the list scrolled away from the name being typed";
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->text(), QStringLiteral("half"));

    // Once the name is given, the list follows the run's next item again.
    type(line, QStringLiteral("half.flv"));
    EXPECT_EQ(m_list.at(0).FileName, "half.flv");
    m_view.followItem(m_list.idAt(36));
    EXPECT_TRUE(inView(36));
}

// The name's editor wears the face's colours, the dark one's too: a field of the face's with
// the name standing out from it, and a selection in the grid's amber.
TEST_F(FileNameEditTest, TheEditorWearsTheFacesColours)
{
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const theme::Colours& colours = dark ? theme::dark : theme::light;
        m_view.setDarkFace(dark);
        QLineEdit* line = openWithF2();
        ASSERT_NE(line, nullptr);
        line->setText(QStringLiteral("WWW"));
        line->deselect();
        QImage shown = line->grab().toImage();
        const QColor field(colours.gridEditor);
        EXPECT_EQ(shown.pixelColor(shown.width() - 3, shown.height() / 2).name().toStdString(),
            field.name().toStdString());
        double strongest = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                strongest = std::max(strongest, contrast(shown.pixelColor(x, y), field));
        EXPECT_GE(strongest, 4.5) << "the name does not stand out from its field";

        line->selectAll();
        shown = line->grab().toImage();
        bool amber = false;
        for (int y = 0; y < shown.height() && !amber; ++y)
            for (int x = 0; x < shown.width() && !amber; ++x)
                amber = shown.pixelColor(x, y) == QColor(colours.gridSelection);
        EXPECT_TRUE(amber) << "the selection is not the grid's";
        QTest::keyClick(line, Qt::Key_Escape);
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    m_view.setDarkFace(false);
}

// A long name scrolls in its cell: the editor never spreads over the next cells, whose
// words would show beside the name as if they were part of it.
TEST_F(FileNameEditTest, TheEditorKeepsToItsCell)
{
    QLineEdit* line = openWithF2();
    ASSERT_NE(line, nullptr);
    const QRect place = grid().visualRect(cell(0, Column::FileNameColumn));
    QTest::keyClick(line, Qt::Key_End);
    QTest::keyClicks(line, QStringLiteral(" and a long tail to the name of the video"));
    QApplication::processEvents();
    EXPECT_EQ(line->geometry(), place);
    type(line, line->text());
    EXPECT_EQ(m_list.at(0).FileName, "old.flv and a long tail to the name of the video");
}

TEST_F(FileNameEditTest, ADoubleClickOnTheAddressEditsTheName)
{
    QLineEdit* line = openWithDoubleClick(Column::UrlColumn);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QStringLiteral("other.flv"));
}

} // namespace
