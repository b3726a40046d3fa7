#pragma once

// The picture beside a message box's text, drawn in the face's colours at the
// screen's density: the style's own pictures are small bitmaps, blurred at scale 2
// and in colours of their own.

#include <QMessageBox>
#include <QPixmap>

namespace theme {
struct Colours;
}

class BoxIcon {
public:
    // size in logical pixels; ratio the device pixel ratio of the box's screen; colours the
    // face's that the box wears.
    static QPixmap pixmap(QMessageBox::Icon icon, qreal ratio, const theme::Colours& colours, int size = 36);
};
