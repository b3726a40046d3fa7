#pragma once

// Where the window goes on a screen: centred in the screen's available area (the
// screen less panels and docks), but never with its title row above or left of that
// area, so that a window larger than a small screen can still be grabbed and moved.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace windowplacement {
QPoint topLeftFor(const QRect& available, const QSize& window);
// The smallest the window may be: its own layout's size, or the available area where
// that is smaller (a 1024x600 screen at scale 1.25), so that the whole window fits.
QSize smallestFor(const QRect& available, const QSize& layout);
// A window of size, with a frame of frame round it, centred over another window's
// place and moved and shrunk where needed so that it lies, frame and all, inside the
// available area: the window's own place, without the frame.
QRect besideWithin(const QRect& available, const QRect& over, const QSize& size, const QMargins& frame);
} // namespace windowplacement
