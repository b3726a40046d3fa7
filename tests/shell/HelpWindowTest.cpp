// The help window over the program's own help document, in the light face and the dark one.

#include "shell/HelpWindow.h"

#include "face/ThemeColours.h"
#include "tests/support/Contrast.h"

#include <QCoreApplication>
#include <QPalette>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextTable>
#include <gtest/gtest.h>
#include <sstream>

namespace {

struct Face {
    const char* name;
    bool dark;
    const theme::Colours* colours;
};

const Face Faces[] = { { "light", false, &theme::light }, { "dark", true, &theme::dark } };

// What a fragment of text lies on: its own background, its block's, its table cell's, or the
// view's.
QColor groundOf(const QTextFragment& fragment, const QTextBlock& block, const QTextDocument& document,
    const QPalette& palette)
{
    if (fragment.charFormat().hasProperty(QTextFormat::BackgroundBrush))
        return fragment.charFormat().background().color();
    if (block.blockFormat().hasProperty(QTextFormat::BackgroundBrush))
        return block.blockFormat().background().color();
    QTextCursor cursor(const_cast<QTextDocument*>(&document));
    cursor.setPosition(fragment.position());
    if (const QTextTable* table = cursor.currentTable()) {
        const QTextTableCellFormat cell = table->cellAt(cursor).format().toTableCellFormat();
        if (cell.hasProperty(QTextFormat::BackgroundBrush))
            return cell.background().color();
    }
    return palette.color(QPalette::Base);
}

// Every piece of the document's text, in the colour it is drawn in on what it lies on: none
// under 4.5:1. The selection (which a link taken with Tab shows in) too, and it stands out
// from the page at 3:1. The window follows the face when it changes while the document shows.
TEST(HelpWindow, EveryTextOfTheHelpIsReadableInEitherFace)
{
    HelpWindow help(QUrl::fromLocalFile(QStringLiteral(TARVIK_PROGRAM_DIR "/Help.html")),
        [](const QUrl&) { return false; });
    ASSERT_TRUE(help.showAt());
    for (const Face& face : { Faces[1], Faces[0], Faces[1] }) {
        SCOPED_TRACE(face.name);
        help.setDarkFace(face.dark);
        const QTextBrowser& browser = help.browser();
        const QPalette palette = browser.palette();
        EXPECT_EQ(palette.color(QPalette::Base), QColor(face.colours->surface));
        EXPECT_GE(
            contrast(palette.color(QPalette::HighlightedText), palette.color(QPalette::Highlight)), 4.5);
        EXPECT_GE(contrast(palette.color(QPalette::Highlight), palette.color(QPalette::Base)), 3.0);

        const QTextDocument& document = *browser.document();
        int pieces = 0;
        std::ostringstream weak;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (fragment.text().trimmed().isEmpty())
                    continue;
                ++pieces;
                const QTextCharFormat format = fragment.charFormat();
                const QColor ink = format.hasProperty(QTextFormat::ForegroundBrush)
                    ? format.foreground().color()
                    : palette.color(format.isAnchor() ? QPalette::Link : QPalette::Text);
                const QColor ground = groundOf(fragment, block, document, palette);
                if (contrast(ink, ground) < 4.5)
                    weak << "\"" << fragment.text().left(30).toStdString() << "\" "
                         << ink.name().toStdString() << " on " << ground.name().toStdString() << "; ";
            }
        }
        EXPECT_GT(pieces, 100) << "the help document did not load";
        EXPECT_EQ(weak.str(), "");
    }
}

// At its own size the help reads from top to bottom: no line is wider than the window, so
// nothing needs a scroll to the side.
TEST(HelpWindow, NothingIsWiderThanTheWindow)
{
    HelpWindow help(QUrl::fromLocalFile(QStringLiteral(TARVIK_PROGRAM_DIR "/Help.html")),
        [](const QUrl&) { return false; });
    ASSERT_TRUE(help.showAt());
    QTextBrowser& browser = help.browser();
    browser.document()->adjustSize();
    QCoreApplication::processEvents();
    EXPECT_EQ(browser.horizontalScrollBar()->maximum(), 0)
        << "the widest line needs " << browser.document()->idealWidth() << " px of "
        << browser.viewport()->width();
}

} // namespace
