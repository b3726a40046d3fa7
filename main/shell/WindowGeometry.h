#pragma once

// The window's size and place. Never smaller than the face's own layout unless the
// screen is; the size the user gave it kept from one start to the next; centred at
// the first show; moved with the mouse from the title row, maximized and restored by a
// double-click there, and resized by its own edges, since it has no frame to pull.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSize>

class QWidget;
class WindowEdges;

class WindowGeometry : public QObject {
public:
    // designed: the size that the face and the grid's columns are laid out for.
    WindowGeometry(QWidget& window, QSize designed);

    // The size to start at: the kept one, fitted to the screen, never below the smallest.
    QSize startSize() const;
    // Keeps the window's size, as it is when restored, for the next start.
    void keepSize() const;
    // Centred on the screen, its title row always on the screen.
    void centre();
    // The title row was pressed: the window moves with the mouse until the button is released.
    void drag();
    // The window was shown: from the first show on, its native window exists and takes its edges.
    void shown();

private:
    // Whether the title row was pressed within a double-click's time.
    bool pressedTitleJustNow() const;
    void toggleMaximized();

    QWidget& m_window;
    QSize m_designed;
    // When the title row was last pressed, to tell a double-click from two presses.
    QElapsedTimer m_titlePress;
    QPointer<WindowEdges> m_edges;
};
