#pragma once

// What a screen reader is told of the program's windows: the main window and the
// help are windows (plain QWidgets would be "fillers"), and the program's
// windows are its top levels, without the hidden window in which the face is
// drawn (it would stand beside the main window as a stray "Offscreen" frame,
// while the face is read inside the main window already).

namespace windowaccessibility {
// Once, before a screen reader asks; later calls do nothing.
void install();
} // namespace windowaccessibility
