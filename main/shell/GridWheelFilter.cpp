#include "shell/GridWheelFilter.h"

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>
#include <utility>

GridWheelFilter::GridWheelFilter(QWidget* grid, std::function<void(int)> scroll, QObject* parent)
    : QObject(parent)
    , m_grid(grid)
    , m_scroll(std::move(scroll))
{
}

bool GridWheelFilter::gridIsActive() const
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == m_grid || m_grid->isAncestorOf(focus));
}

bool GridWheelFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel || !gridIsActive())
        return QObject::eventFilter(watched, event);
    const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
    // A touchpad's start and end of a gesture carry no turn at all: nothing to scroll.
    if (delta != 0)
        m_scroll(delta > 0 ? -1 : +1);
    // The grid's own wheel handling would scroll a second time, by several lines.
    return true;
}
