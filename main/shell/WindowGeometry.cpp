#include "shell/WindowGeometry.h"

#include "settings/CRegister.h"
#include "settings/WindowSizeSetting.h"
#include "shell/ShellLog.h"
#include "shell/WindowEdges.h"
#include "shell/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyleHints>
#include <QWidget>
#include <QWindow>

WindowGeometry::WindowGeometry(QWidget& window, QSize designed)
    : m_window(window)
    , m_designed(designed)
{
    // Larger and maximized as the user likes, never smaller than the face's own layout
    // unless the screen is: then it fits the screen.
    const QScreen* screen = QGuiApplication::primaryScreen();
    m_window.setMinimumSize(
        screen ? windowplacement::smallestFor(screen->availableGeometry(), m_designed) : m_designed);
}

QSize WindowGeometry::startSize() const
{
    // The size of the last shutdown, inside the screen's available area where that is larger than the
    // default.
    QSize size = windowsizesetting::load(CRegister()).value_or(m_designed);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    return size.expandedTo(m_window.minimumSize());
}

void WindowGeometry::keepSize() const
{
    const QSize size = (m_window.isMaximized() || m_window.isFullScreen()) ? m_window.normalGeometry().size()
                                                                           : m_window.size();
    if (!size.isValid())
        return;
    // Nothing stored stands for the default size: a window never resized writes nothing.
    CRegister reg;
    if (windowsizesetting::load(reg).value_or(m_designed) != size)
        windowsizesetting::save(reg, size);
}

void WindowGeometry::centre()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        m_window.move(
            windowplacement::topLeftFor(screen->availableGeometry(), m_window.frameGeometry().size()));
}

void WindowGeometry::drag()
{
    // The second press of a double-click moves nothing: the double-click maximizes or restores.
    if (pressedTitleJustNow())
        return;
    m_titlePress.start();
    // A maximized window stays where it is: the window manager would take the pointer and
    // the second press of a double-click with it.
    if (m_window.isMaximized())
        return;
    QWindow* window = m_window.windowHandle();
    if (!window || !window->startSystemMove())
        qCDebug(lcShell) << "The window system cannot move the window with the mouse";
}

void WindowGeometry::shown()
{
    // Made earlier, the native window would not be moved by the window manager from the title row.
    if (m_edges || !m_window.windowHandle())
        return;
    m_edges = new WindowEdges(m_window.windowHandle());
    // A double-click whose first press was on the title row.
    connect(m_edges, &WindowEdges::doubleClicked, this, [this] {
        if (!pressedTitleJustNow())
            return;
        m_titlePress.invalidate();
        toggleMaximized();
    });
}

bool WindowGeometry::pressedTitleJustNow() const
{
    return m_titlePress.isValid()
        && m_titlePress.elapsed() <= QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

void WindowGeometry::toggleMaximized()
{
    if (m_window.isMaximized())
        m_window.showNormal();
    else
        m_window.showMaximized();
}
