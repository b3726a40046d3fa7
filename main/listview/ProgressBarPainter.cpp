/*
 * Paints a percentage either as a two-coloured bar or, for a selected cell, as a plain block with
 * text. Both ways clamp the number and wrap their changes in save and restore, so that the
 * caller's painter gets its state back. The bar is drawn twice, the second time clipped to the
 * filled width.
 */
#include "listview/ProgressBarPainter.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

QString percentText(int percent)
{
    return QString::number(percent) + QLatin1Char('%');
}

} // namespace

QRect ProgressBarPainter::troughOf(const QRect& cell)
{
    return cell.adjusted(Inset, Inset, -Inset, -Inset);
}

int ProgressBarPainter::filledWidth(int percent, int width)
{
    const int p = std::clamp(percent, 0, 100);
    // In the default rounding mode a half goes to the even neighbour: 50 percent of 5 pixels is
    // 2.5 and gives 2, of 7 pixels 3.5 and gives 4.
    return static_cast<int>(std::nearbyint(p / 100.0 * width));
}

void ProgressBarPainter::paint(QPainter& painter, const QRect& cell, int percent, const QColor& bar,
    const QColor& back, const QFont& font) const
{
    const int p = std::clamp(percent, 0, 100);
    const QRect trough = troughOf(cell);
    // The inset takes 3 pixels from each side, so a cell 6 pixels wide or high has no trough left.
    if (trough.isEmpty())
        return;
    const QString text = percentText(p);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(trough), Radius, Radius);
    painter.fillPath(shape, back);
    painter.setPen(bar);
    painter.drawText(trough, Qt::AlignCenter, text);

    // The filled part repeats the drawing with the colours exchanged, so the
    // digits are inverted exactly where the bar covers them.
    const int filled = filledWidth(p, trough.width());
    if (filled > 0) {
        painter.setClipRect(QRect(trough.left(), trough.top(), filled, trough.height()));
        painter.fillPath(shape, bar);
        painter.setPen(back);
        painter.drawText(trough, Qt::AlignCenter, text);
    }
    painter.restore();
}

void ProgressBarPainter::paintSelected(QPainter& painter, const QRect& cell, int percent,
    const QColor& background, const QColor& text, const QFont& font) const
{
    painter.save();
    painter.fillRect(cell, background);
    painter.setFont(font);
    painter.setPen(text);
    painter.drawText(troughOf(cell), Qt::AlignCenter, percentText(std::clamp(percent, 0, 100)));
    painter.restore();
}
