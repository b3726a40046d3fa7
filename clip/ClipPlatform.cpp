/*
 * Chooses the Qt platform plugin from four environment variables, and tells why the plugin in use
 * gives no desktop clipboard. current() takes one snapshot that both decisions share; they read no
 * environment themselves. main takes it before it writes the choice into QT_QPA_PLATFORM, since a
 * later snapshot would show that choice as if the user had made it.
 */
#include "clip/ClipPlatform.h"

#include <QStringList>
#include <QtGlobal>

namespace clip {

PlatformEnvironment PlatformEnvironment::current()
{
    // The order is that of the struct's fields: all four are QString, so a swap would compile
    // unnoticed.
    return {
        qEnvironmentVariable("QT_QPA_PLATFORM"),
        qEnvironmentVariable("DISPLAY"),
        qEnvironmentVariable("WAYLAND_DISPLAY"),
        qEnvironmentVariable("XDG_SESSION_TYPE"),
    };
}

namespace {

bool onWayland(const PlatformEnvironment& environment)
{
    return !environment.waylandDisplay.isEmpty()
        || environment.sessionType.compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
}

} // namespace

PlatformChoice choosePlatform(const PlatformEnvironment& environment)
{
    if (!environment.qpaPlatform.isEmpty())
        return {};
    // With WAYLAND_DISPLAY=wayland-0 and DISPLAY=:0 this gives xcb; with DISPLAY empty, Qt's own
    // choice stays.
    if (onWayland(environment) && !environment.display.isEmpty())
        return { QStringLiteral("xcb") };
    // With no display at all Qt would refuse to start; the agent still takes
    // its hand-overs and says why it sees no clipboard.
    if (environment.display.isEmpty() && environment.waylandDisplay.isEmpty())
        return { QStringLiteral("offscreen") };
    return {};
}

QString clipboardProblem(const QString& platformName, const PlatformEnvironment& environment)
{
    // A prefix test, as Qt also has wayland-egl.
    if (platformName.startsWith(QLatin1String("wayland")))
        return QStringLiteral(
            "on Wayland, Qt cannot see the clipboard changes of a program without "
            "focus, and X11 compatibility (DISPLAY) is not there; copied addresses will not "
            "be seen");
    static const QStringList withoutClipboard { QStringLiteral("offscreen"), QStringLiteral("minimal"),
        QStringLiteral("minimalegl"), QStringLiteral("linuxfb"), QStringLiteral("eglfs"),
        QStringLiteral("vnc"), QStringLiteral("vkkhrdisplay") };
    if (!withoutClipboard.contains(platformName))
        return {};
    if (environment.display.isEmpty() && environment.waylandDisplay.isEmpty())
        return QStringLiteral("no display (DISPLAY and WAYLAND_DISPLAY unset): no clipboard can be "
                              "read; copied addresses will not be seen");
    return QStringLiteral("the platform \"%1\" has no desktop clipboard; copied addresses will not be seen")
        .arg(platformName);
}

} // namespace clip
