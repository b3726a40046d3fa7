#pragma once

// The window's input hooks, installed as the last step of start-up and
// removed at shutdown: the face's context-menu inputs are withheld, and the
// wheel scrolls the grid one line at a time while the grid is active.

#include "shell/FlashInputFilter.h"
#include "shell/GridWheelFilter.h"

class QAbstractScrollArea;
class QWidget;

class modhook {
public:
    modhook(QWidget* window, QWidget* flash, QAbstractScrollArea* grid, std::function<void(int)> scroll);

    void StartHook();
    void StopHook();
    bool installed() const { return m_installed; }

private:
    QWidget* m_window;
    QWidget* m_flash;
    QAbstractScrollArea* m_grid;
    FlashInputFilter m_flashFilter;
    GridWheelFilter m_wheelFilter;
    bool m_installed = false;
};
