#pragma once

// Draws a percentage as a progress bar: a trough in the back colour with a bar
// in the bar colour over its filled part, the percentage centred on it, in the
// bar colour beyond the bar and in the back colour where the bar covers it. A
// selected cell is one block of its selection colours with the text, no bar.

#include <QColor>
#include <QRect>

class QFont;
class QPainter;

class ProgressBarPainter {
public:
    // percent is clamped to 0..100.
    void paint(QPainter& painter, const QRect& cell, int percent, const QColor& bar, const QColor& back,
        const QFont& font) const;
    void paintSelected(QPainter& painter, const QRect& cell, int percent, const QColor& background,
        const QColor& text, const QFont& font) const;

    // The part of a cell that the bar may fill.
    static QRect troughOf(const QRect& cell);
    // The filled width of a trough of width pixels, a half pixel to the even neighbour.
    static int filledWidth(int percent, int width);

private:
    static constexpr int Inset = 3;
    static constexpr qreal Radius = 3.0;
};
