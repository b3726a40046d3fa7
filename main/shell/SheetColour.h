#pragma once

// The face's colours in a style sheet: each colour as a sheet names it ("#rrggbb"), and a
// sheet whose %1, %2 ... stand for colours in that order.

#include <QColor>
#include <QString>
#include <initializer_list>

inline QString sheetColour(QRgb rgb)
{
    return QColor(rgb).name();
}

inline QString sheetWith(QString sheet, std::initializer_list<QRgb> colours)
{
    // Each arg() fills the lowest number left, %10 after %9.
    for (const QRgb rgb : colours)
        sheet = sheet.arg(sheetColour(rgb));
    return sheet;
}
