#pragma once

// The edges of a window without a frame: a press on a thin margin along them resizes
// the window through the window manager, and the pointer there shows which way. A
// maximized or full-screen window has no edges to pull. It also tells of a double-click,
// which the window's own controls may not all see.

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWindow;

class WindowEdges : public QObject {
    Q_OBJECT
public:
    // How far into the window the edges reach, in the window's own pixels.
    static constexpr int Margin = 5;

    // Watches window's pointer events; a child of window.
    explicit WindowEdges(QWindow* window);
    ~WindowEdges() override;

    // The edges that a point in a window of size lies on; none when it lies inside.
    static Qt::Edges edgesAt(const QPoint& point, const QSize& size);

signals:
    // A double-click of the left button inside the window, off its edges.
    void doubleClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPointerFor(Qt::Edges edges);

    QWindow* m_window;
    // The edges whose pointer is shown over the window's own, none when it is the window's.
    Qt::Edges m_shown;
};
