#include "shell/modhook.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <utility>

modhook::modhook(QWidget* window, QWidget* flash, QAbstractScrollArea* grid, std::function<void(int)> scroll)
    : m_window(window)
    , m_flash(flash)
    , m_grid(grid)
    , m_wheelFilter(grid, std::move(scroll))
{
}

void modhook::StartHook()
{
    if (m_installed)
        return;
    m_flash->installEventFilter(&m_flashFilter);
    // A wheel event goes to the widget under the pointer: the face, the grid's rows or the window.
    m_window->installEventFilter(&m_wheelFilter);
    m_flash->installEventFilter(&m_wheelFilter);
    m_grid->viewport()->installEventFilter(&m_wheelFilter);
    // A scroll bar takes the wheel for itself, several lines at a time.
    m_grid->verticalScrollBar()->installEventFilter(&m_wheelFilter);
    m_grid->horizontalScrollBar()->installEventFilter(&m_wheelFilter);
    m_installed = true;
}

void modhook::StopHook()
{
    if (!m_installed)
        return;
    m_flash->removeEventFilter(&m_flashFilter);
    m_window->removeEventFilter(&m_wheelFilter);
    m_flash->removeEventFilter(&m_wheelFilter);
    m_grid->viewport()->removeEventFilter(&m_wheelFilter);
    m_grid->verticalScrollBar()->removeEventFilter(&m_wheelFilter);
    m_grid->horizontalScrollBar()->removeEventFilter(&m_wheelFilter);
    m_installed = false;
}
