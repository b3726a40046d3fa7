#include "listview/GridDelegate.h"

#include "face/ThemeColours.h"
#include "listview/DownloadListModel.h"
#include "listview/ProgressBarPainter.h"
#include "queue/ItemState.h"
#include "queue/ListGrid.h"
#include "tests/support/Contrast.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Column = ListGrid::Column;

const QColor Rows(0x9C, 0xB8, 0x63);
// The palette below uses this colour for Highlight and the next for HighlightedText. Bar and
// trough therefore share their colours with a selected cell, and the tests must tell the two apart
// by where the colours lie.
const QColor Bar(0xFF, 0xC7, 0x00);
const QColor Trough(0x2F, 0x4A, 0x0A);
const QRect CellRect(0, 0, 120, 28);

// One cell painted by the grid's delegate, in the grid's colours, with a bold
// font large enough for the digits to have solid strokes.
class GridDelegateTest : public ::testing::Test {
protected:
    GridDelegateTest()
        : m_model(1, 5)
    {
    }

    QImage render(const QString& text, int column = Column::StatusColumn, bool selected = false)
    {
        // The roles of the list's model that the delegate paints from, as its status cell has them.
        const QModelIndex cell = m_model.index(0, column);
        m_model.setData(cell, text);
        const ItemState state = readStatusText(text.toStdString());
        const bool status = column == Column::StatusColumn;
        m_model.setData(cell, status ? DownloadListModel::progressOf(state) : QVariant(),
            DownloadListModel::ProgressRole);
        m_model.setData(cell, status ? QVariant(static_cast<int>(state.phase)) : QVariant(),
            DownloadListModel::PhaseRole);
        QStyleOptionViewItem option;
        option.rect = CellRect;
        option.state = QStyle::State_Enabled | QStyle::State_Active;
        if (selected)
            option.state |= QStyle::State_Selected;
        option.palette.setColor(QPalette::Base, Rows);
        option.palette.setColor(QPalette::Window, QColor(0xCF, 0xDD, 0x63));
        option.palette.setColor(QPalette::Text, QColor(0x1D, 0x29, 0x06));
        option.palette.setColor(QPalette::Highlight, Bar);
        option.palette.setColor(QPalette::HighlightedText, Trough);
        option.font.setPixelSize(16);
        option.font.setBold(true);

        QImage image(CellRect.size(), QImage::Format_ARGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        m_delegate.paint(&painter, option, m_model.index(0, column));
        return image;
    }

    static QRect trough() { return ProgressBarPainter::troughOf(CellRect); }
    // x of the first pixel column past the bar.
    static int barEnd(int percent)
    {
        return trough().left() + ProgressBarPainter::filledWidth(percent, trough().width());
    }

    // Pixels near colour within columns [from, to) of the trough's middle rows, where the digits are.
    static int digitPixels(const QImage& image, const QColor& colour, int from, int to)
    {
        int count = 0;
        for (int y = trough().top() + 3; y <= trough().bottom() - 3; ++y)
            for (int x = from; x < to; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green())
                        + std::abs(pixel.blue() - colour.blue())
                    < 40)
                    ++count;
            }
        return count;
    }
    // One row below the trough's top edge lies above the rows digitPixels() scans, so it shows bar
    // or trough without digits.
    static QColor above(const QImage& image, int x) { return image.pixelColor(x, trough().top() + 1); }

    QStandardItemModel m_model;
    GridDelegate m_delegate;
};

TEST_F(GridDelegateTest, ANumberIsABarInTheHighlightColourOverTheHighlightText)
{
    const QImage image = render(QStringLiteral("62"));
    EXPECT_EQ(above(image, trough().left() + 4), Bar);
    // barEnd() is the first column past the bar; sampling two columns before it and one after
    // keeps clear of the edge itself.
    EXPECT_EQ(above(image, barEnd(62) - 2), Bar);
    EXPECT_EQ(above(image, barEnd(62) + 1), Trough);
    EXPECT_EQ(above(image, trough().right() - 4), Trough);
    // Outside the trough the row keeps its colour.
    EXPECT_EQ(image.pixelColor(1, 1), Rows);
}

TEST_F(GridDelegateTest, TheDigitsAreInvertedWhereTheBarCoversThem)
{
    // At 50 % the centred text straddles the end of the bar.
    const QImage image = render(QStringLiteral("50"));
    const int end = barEnd(50);
    // Each side is counted separately, because the digits on one side have the background colour
    // of the other. A count across the full width would find trough pixels even with no digits
    // painted.
    EXPECT_GT(digitPixels(image, Trough, trough().left(), end), 0) << "digits on the bar";
    EXPECT_GT(digitPixels(image, Bar, end, trough().right()), 0) << "digits beyond the bar";
}

TEST_F(GridDelegateTest, NoBarAtZeroAndAFullOneAtAHundred)
{
    const QImage none = render(QStringLiteral("0"));
    EXPECT_EQ(above(none, trough().left() + 4), Trough);
    EXPECT_GT(digitPixels(none, Bar, trough().left(), trough().right()), 0) << "0% in the bar colour";

    const QImage full = render(QStringLiteral("100"));
    EXPECT_EQ(above(full, trough().left() + 4), Bar);
    EXPECT_EQ(above(full, trough().right() - 4), Bar);
    EXPECT_GT(digitPixels(full, Trough, trough().left(), trough().right()), 0) << "100% in the trough colour";
}

TEST_F(GridDelegateTest, NumbersOutsideTheRangeAndFractionsPaintAsTheirPercentage)
{
    struct Case {
        const char* status;
        const char* paintedAs;
    };
    // Out-of-range values are clamped to 0 or 100, including one too large for a 64-bit integer,
    // and spaces around a number are ignored. Fractions are rounded before painting, so both the
    // bar and the digits match those of the whole number.
    const Case cases[] = {
        { "150", "100" },
        { "99999999999999999999999", "100" },
        { "-7", "0" },
        { "45.5", "46" }, // a half to the even neighbour
        { "44.5", "44" },
        { " 62 ", "62" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(render(QString::fromLatin1(c.status)), render(QString::fromLatin1(c.paintedAs)));
    }
    // The comparisons above tell percentages apart.
    EXPECT_NE(render(QStringLiteral("45")), render(QStringLiteral("46")));
    EXPECT_NE(render(QStringLiteral("99")), render(QStringLiteral("100")));
}

TEST_F(GridDelegateTest, ASelectedCellIsOneBlockOfTheSelectionWithoutABar)
{
    const QImage image = render(QStringLiteral("62"), Column::StatusColumn, true);
    EXPECT_EQ(image.pixelColor(1, 1), Bar);
    // The full width is checked, trough margins included: the selection's colour has no gap where
    // a bar would end.
    for (int x = 0; x < CellRect.width(); ++x)
        ASSERT_EQ(above(image, x), Bar) << x;
    EXPECT_GT(digitPixels(image, Trough, trough().left(), trough().right()), 0)
        << "62% in the selection's text";
}

TEST_F(GridDelegateTest, OtherStatusesAndOtherColumnsArePaintedAsText)
{
    // A status is a number only as a whole; the 45 inside "Preparing (45%)" makes no bar. The
    // file-name column serves as the reference for plain text.
    for (const char* status :
        { "Preparing (45%)", "Preparing...", "Complete", "1.2 MB so far..", "Waiting" }) {
        SCOPED_TRACE(status);
        EXPECT_EQ(render(QString::fromLatin1(status), Column::StatusColumn),
            render(QString::fromLatin1(status), Column::FileNameColumn));
    }
    // A number in the size or the ID column gets no bar.
    EXPECT_EQ(render(QStringLiteral("62"), Column::FileSizeColumn),
        render(QStringLiteral("62"), Column::FileNameColumn));
    const QImage id = render(QStringLiteral("62"), Column::IdColumn);
    EXPECT_EQ(digitPixels(id, Bar, 0, CellRect.width()), 0);
    EXPECT_EQ(above(id, CellRect.width() / 2), Rows);
}

// A failure stands out in a long list: its status is written in red, 4.9:1 on the rows,
// and in the selection's colours once selected, as any other text.
TEST_F(GridDelegateTest, AFailedItemsStatusIsWrittenInRed)
{
    const QColor red(0x7A, 0x14, 0x0C);
    // The normal text colour differs from this red by 93 + 21 + 6 = 120, well above the limit of
    // 40, so ordinary writing gives a count of zero.
    const auto redPixels = [&](const QImage& image) { return digitPixels(image, red, 0, CellRect.width()); };
    EXPECT_GT(redPixels(render(QStringLiteral("ERROR"))), 0);
    EXPECT_EQ(redPixels(render(QStringLiteral("ERROR"), Column::FileNameColumn)), 0);
    EXPECT_EQ(redPixels(render(QStringLiteral("Complete"))), 0);
    EXPECT_EQ(redPixels(render(QStringLiteral("ERROR"), Column::StatusColumn, true)), 0);
    EXPECT_EQ(render(QStringLiteral("ERROR"), Column::StatusColumn, true),
        render(QStringLiteral("ERROR"), Column::FileNameColumn, true));
}

// At a scale such as 1.25 the rows' edges fall between device pixels; the line under
// each row, and the frame of the current cell, stay whole device pixels all the same.
TEST_F(GridDelegateTest, RowLinesAndTheFocusFrameAreEvenAtAFractionalScale)
{
    const QColor line(0xCF, 0xDD, 0x63);
    const QColor focus(0x1C, 0x4F, 0x70);
    // At 1.25 a row of 22 is 27.5 device pixels high, so every other row edge falls on half a
    // pixel. Lines drawn at such edges without alignment would come out blurred or uneven.
    for (const qreal ratio : { 1.0, 1.25, 1.5, 2.0 }) {
        SCOPED_TRACE(ratio);
        constexpr int RowHeight = 22;
        constexpr int RowCount = 6;
        QImage image(QSize(40, RowHeight * RowCount) * ratio, QImage::Format_ARGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::magenta);
        {
            QPainter painter(&image);
            for (int row = 0; row < RowCount; ++row) {
                QStyleOptionViewItem option;
                option.rect = QRect(0, row * RowHeight, 40, RowHeight);
                option.state = QStyle::State_Enabled | QStyle::State_Active;
                if (row == 3)
                    option.state |= QStyle::State_HasFocus;
                option.palette.setColor(QPalette::Base, QColor(0x9C, 0xB8, 0x63));
                option.palette.setColor(QPalette::Window, line);
                // With no text, a column scanned from top to bottom meets just row colour, lines
                // and frame.
                m_model.setData(m_model.index(0, Column::FileNameColumn), QString());
                m_delegate.paint(&painter, option, m_model.index(0, Column::FileNameColumn));
            }
        }
        // The expected line is one logical pixel rounded to whole device pixels: 1 at 1.25, 2 at
        // 1.5.
        const int expected = std::max(1, qRound(ratio));
        const int x = image.width() / 2;
        int run = 0;
        std::vector<int> lines;
        // Walks down the middle column and records the length of each unbroken run in the line's
        // colour. A blended pixel would not match exactly and so would shorten or lose a run.
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixelColor(x, y) == line) {
                ++run;
            } else if (run > 0) {
                lines.push_back(run);
                run = 0;
            }
        }
        // The last row's line ends at the image's bottom edge, where no further pixel closes the
        // run.
        if (run > 0)
            lines.push_back(run);
        // Every row but the framed one ends in a line.
        ASSERT_EQ(lines.size(), std::size_t(RowCount - 1));
        for (const int thickness : lines)
            EXPECT_EQ(thickness, expected);
        // The frame's four sides are equally thick.
        const int top = qRound(3 * RowHeight * ratio);
        const int bottom = qRound(4 * RowHeight * ratio) - 1;
        // Counts focus-coloured pixels from an outer edge inwards; the bounds check stops the walk
        // at the image's border.
        const auto side = [&](QPoint from, QPoint step) {
            int count = 0;
            for (QPoint at = from; image.valid(at) && image.pixelColor(at) == focus; at += step)
                ++count;
            return count;
        };
        // Two logical pixels, rounded: 2.5 becomes 3 at 1.25, and 1.5 also gives 3.
        const int frame = std::max(1, qRound(2 * ratio));
        EXPECT_EQ(side({ x, top }, { 0, 1 }), frame);
        EXPECT_EQ(side({ x, bottom }, { 0, -1 }), frame);
        EXPECT_EQ(side({ 0, (top + bottom) / 2 }, { 1, 0 }), frame);
        EXPECT_EQ(side({ image.width() - 1, (top + bottom) / 2 }, { -1, 0 }), frame);
    }
}

// Every pixel that the percentage covers stands out from the bar or the trough beneath it
// by 4.5:1, at every percentage, whichever side of the bar's end it falls, at the usual scales,
// in the light face's colours and the dark one's.
TEST(ProgressBarPainter, ThePercentageStandsOutFromWhateverLiesUnderEachOfItsPixels)
{
    const ProgressBarPainter painter;
    QFont font;
    font.setPixelSize(14);
    font.setBold(true);
    for (const theme::Colours* face : { &theme::light, &theme::dark }) {
        const QColor rows(face->gridRow);
        const QColor bar(face->gridSelection);
        const QColor trough(face->gridOnSelection);
        for (const qreal ratio : { 1.0, 1.25, 2.0 }) {
            for (int percent = 0; percent <= 100; ++percent) {
                SCOPED_TRACE(testing::Message()
                    << (face == &theme::dark ? "dark, " : "light, ") << percent << "% at scale " << ratio);
                QImage image(CellRect.size() * ratio, QImage::Format_ARGB32);
                image.setDevicePixelRatio(ratio);
                image.fill(rows);
                {
                    QPainter p(&image);
                    painter.paint(p, CellRect, percent, bar, trough, font);
                }
                // Where the digits are: the same text drawn alone, white on black.
                QImage digits(image.size(), QImage::Format_ARGB32);
                digits.setDevicePixelRatio(ratio);
                digits.fill(Qt::black);
                {
                    QPainter p(&digits);
                    p.setFont(font);
                    p.setPen(Qt::white);
                    p.drawText(ProgressBarPainter::troughOf(CellRect), Qt::AlignCenter,
                        QString::number(percent) + u'%');
                }
                const QRect troughRect = ProgressBarPainter::troughOf(CellRect);
                const double end
                    = (troughRect.left() + ProgressBarPainter::filledWidth(percent, troughRect.width()))
                    * ratio;
                int solid = 0;
                for (int y = 0; y < image.height(); ++y) {
                    for (int x = 0; x < image.width(); ++x) {
                        // Solid strokes only, clear of the pixel column where the bar ends.
                        if (digits.pixelColor(x, y).red() < 250 || std::abs(x + 0.5 - end) < 1.0)
                            continue;
                        ++solid;
                        const QColor under = x + 0.5 < end ? bar : trough;
                        ASSERT_GE(contrast(image.pixelColor(x, y), under), 4.5)
                            << "at " << x << "," << y << " over " << under.name().toStdString();
                    }
                }
                ASSERT_GT(solid, 10) << "no solid stroke to measure";
            }
        }
    }
}

TEST(ProgressBarPainter, TheFilledWidthIsRoundedHalfToEven)
{
    struct Case {
        int percent, width, filled;
    };
    // Halves show the rule: rounding them up would give 51 for the first case and 5 for the
    // fourth. Percentages outside 0 to 100 are clamped, so the bar is never wider than the trough
    // or negative.
    const Case cases[] = {
        { 50, 101, 50 }, // 50.5
        { 50, 103, 52 }, // 51.5
        { 1, 150, 2 }, // 1.5
        { 3, 150, 4 }, // 4.5
        { 62, 114, 71 }, // 70.68
        { 0, 114, 0 },
        { 100, 114, 114 },
        { -5, 114, 0 },
        { 130, 114, 114 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressBarPainter::filledWidth(c.percent, c.width), c.filled)
            << c.percent << " of " << c.width;
}

} // namespace
