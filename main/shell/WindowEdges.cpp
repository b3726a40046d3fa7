/*
 * Filters the window's events before the window handles them and tests each pointer position
 * against the margin. With no button held, a move only changes the pointer's shape; a left press
 * on an edge hands the resize to the window system and is consumed. The shown edges are
 * remembered, so that the application-wide override cursor is set and restored in pairs.
 */
#include "shell/WindowEdges.h"

#include "shell/ShellLog.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QWindow>

WindowEdges::WindowEdges(QWindow* window)
    : QObject(window)
    , m_window(window)
{
    window->installEventFilter(this);
}

WindowEdges::~WindowEdges()
{
    // The override cursor belongs to the application and would outlive this object.
    showPointerFor({});
}

Qt::Edges WindowEdges::edgesAt(const QPoint& point, const QSize& size)
{
    Qt::Edges edges;
    if (point.x() < Margin)
        edges |= Qt::LeftEdge;
    // With a width of 100 and a margin of 5, x from 0 to 4 is left and from 95 to 99 right. A
    // corner point gets two edges.
    if (point.x() >= size.width() - Margin)
        edges |= Qt::RightEdge;
    if (point.y() < Margin)
        edges |= Qt::TopEdge;
    if (point.y() >= size.height() - Margin)
        edges |= Qt::BottomEdge;
    return edges;
}

bool WindowEdges::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window)
        return false;
    // Equal minimum and maximum sizes mean a fixed size, which has nothing to pull either.
    const bool pullable = !(m_window->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        && m_window->minimumSize() != m_window->maximumSize();
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto* move = static_cast<QMouseEvent*>(event);
        // While a button is held the press went to a control, not to an edge.
        if (move->buttons() == Qt::NoButton)
            showPointerFor(pullable ? edgesAt(move->position().toPoint(), m_window->size()) : Qt::Edges());
        return false;
    }
    case QEvent::MouseButtonPress: {
        const auto* press = static_cast<QMouseEvent*>(event);
        const Qt::Edges edges
            = pullable ? edgesAt(press->position().toPoint(), m_window->size()) : Qt::Edges();
        if (press->button() != Qt::LeftButton || !edges)
            return false;
        if (!m_window->startSystemResize(edges))
            qCDebug(lcShell) << "The window system cannot resize the window with the mouse";
        // The press on the edge is the window manager's, not the control's under it.
        return true;
    }
    case QEvent::MouseButtonDblClick: {
        const auto* click = static_cast<QMouseEvent*>(event);
        if (click->button() == Qt::LeftButton
            && !(pullable && edgesAt(click->position().toPoint(), m_window->size())))
            emit doubleClicked();
        // The event goes on to the window, so its controls still get the double-click.
        return false;
    }
    case QEvent::Leave:
    case QEvent::Hide:
        // No further move may come to reset the pointer once it has left or the window is hidden.
        showPointerFor({});
        return false;
    default:
        return false;
    }
}

void WindowEdges::showPointerFor(Qt::Edges edges)
{
    // Moves along the same edge stop here; otherwise each would push another cursor on the stack.
    if (edges == m_shown)
        return;
    if (m_shown)
        QGuiApplication::restoreOverrideCursor();
    m_shown = edges;
    if (!edges)
        return;
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    Qt::CursorShape shape = horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
    // Top left and bottom right share one diagonal; the other two corners take the opposite one.
    if (horizontal && vertical)
        shape = (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
            ? Qt::SizeFDiagCursor
            : Qt::SizeBDiagCursor;
    QGuiApplication::setOverrideCursor(shape);
}
