#include "shell/WindowPlacement.h"

#include <algorithm>

namespace windowplacement {

QPoint topLeftFor(const QRect& available, const QSize& window)
{
    const auto place = [](int start, int room, int size) {
        // Centred where it fits; from the area's start where it does not.
        return start + std::max(0, (room - size) / 2);
    };
    return { place(available.x(), available.width(), window.width()),
        place(available.y(), available.height(), window.height()) };
}

QSize smallestFor(const QRect& available, const QSize& layout)
{
    return available.isValid() ? layout.boundedTo(available.size()) : layout;
}

QRect besideWithin(const QRect& available, const QRect& over, const QSize& size, const QMargins& frame)
{
    const QRect room = available.marginsRemoved(frame);
    if (!room.isValid())
        return QRect(over.center() - QPoint(size.width() / 2, size.height() / 2), size);
    const QSize fitted = size.boundedTo(room.size());
    QRect place(QPoint(0, 0), fitted);
    place.moveCenter(over.isValid() ? over.center() : room.center());
    place.moveLeft(std::clamp(place.left(), room.left(), room.right() + 1 - fitted.width()));
    place.moveTop(std::clamp(place.top(), room.top(), room.bottom() + 1 - fitted.height()));
    return place;
}

} // namespace windowplacement
