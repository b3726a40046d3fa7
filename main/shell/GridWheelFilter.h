#pragma once

// Turns the mouse wheel into line scrolling of the download grid while the
// grid is the active control, wherever in the window the wheel is turned: one
// line per wheel event whatever the size of the turn, toward the first row when
// turned away from the user. With any other control active the wheel passes on.

#include <QObject>
#include <functional>

class QWidget;

class GridWheelFilter : public QObject {
    Q_OBJECT
public:
    // scroll(-1) moves the view one line toward the first row, scroll(+1) toward the last.
    GridWheelFilter(QWidget* grid, std::function<void(int direction)> scroll, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool gridIsActive() const;

    QWidget* m_grid;
    std::function<void(int)> m_scroll;
};
