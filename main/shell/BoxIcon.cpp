#include "shell/BoxIcon.h"

#include "face/ThemeColours.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

QPixmap BoxIcon::pixmap(QMessageBox::Icon icon, qreal ratio, const theme::Colours& colours, int size)
{
    if (icon == QMessageBox::NoIcon)
        return {};
    QPixmap picture(QSize(size, size) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);

    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(1, 1, size - 2, size - 2);
    QColor glyphColour(colours.chromeText);
    QRectF glyphArea = area;
    QPainterPath shape;
    if (icon == QMessageBox::Warning) {
        // A triangle with rounded corners, the glyph in its lower part.
        const qreal h = area.width() * std::sqrt(3.0) / 2;
        const qreal top = area.top() + (area.height() - h) / 2;
        shape.moveTo(area.center().x(), top);
        shape.lineTo(area.right(), top + h);
        shape.lineTo(area.left(), top + h);
        shape.closeSubpath();
        painter.setPen(QPen(QColor(colours.accentEdge), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(QColor(colours.accent));
        glyphColour = QColor(colours.inkOnAccent);
        glyphArea = QRectF(area.left(), top + h * 0.3, area.width(), h * 0.7);
    } else {
        shape.addEllipse(area);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(icon == QMessageBox::Critical ? colours.danger : colours.chrome));
    }
    painter.drawPath(shape);

    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(qRound(size * (icon == QMessageBox::Warning ? 0.5 : 0.6)));
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(glyphColour);
    const QString glyph = icon == QMessageBox::Question ? QStringLiteral("?")
        : icon == QMessageBox::Information              ? QStringLiteral("i")
                                                        : QStringLiteral("!");
    painter.drawText(glyphArea, Qt::AlignCenter, glyph);
    return picture;
}
