#pragma once

// Which window system the agent reads the clipboard through. Under Wayland,
// Qt cannot see the clipboard changes of a program that has no focus, which
// the agent never has; XWayland (xcb) can, so it is used where DISPLAY is set,
// unless the user chose a platform.

#include <QString>

namespace clip {

struct PlatformEnvironment {
    QString qpaPlatform; // QT_QPA_PLATFORM
    QString display; // DISPLAY
    QString waylandDisplay; // WAYLAND_DISPLAY
    QString sessionType; // XDG_SESSION_TYPE

    static PlatformEnvironment current();
};

struct PlatformChoice {
    // The platform to ask Qt for; empty to leave Qt's own choice.
    QString platform;
};

PlatformChoice choosePlatform(const PlatformEnvironment& environment);

// Why no clipboard of the desktop can be read on platform, for standard error and
// for the window's status line; empty where it can be read.
QString clipboardProblem(const QString& platformName, const PlatformEnvironment& environment);

} // namespace clip
