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

} // namespace windowplacement
