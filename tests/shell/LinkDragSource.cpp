// A second program for the window's drop test: a small window that starts a
// drag of the links given as its arguments (text/uri-list and text/plain) when
// the mouse is pressed and moved on it, as a browser or a file manager does.
// It prints "ready X Y", the centre of its window on the screen, once shown,
// and "dropped ACTION" when the drag has ended.

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

class Source : public QWidget {
public:
    explicit Source(QStringList links)
        : m_links(std::move(links))
    {
        setWindowTitle(QStringLiteral("Link source"));
        resize(160, 90);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override { m_pressedAt = event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!(event->buttons() & Qt::LeftButton) || m_dragged
            || (event->position().toPoint() - m_pressedAt).manhattanLength()
                < QApplication::startDragDistance())
            return;
        m_dragged = true;
        auto* drag = new QDrag(this);
        auto* links = new QMimeData;
        links->setData(QStringLiteral("text/uri-list"),
            (m_links.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
        links->setText(m_links.join(u'\n'));
        drag->setMimeData(links);
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::LinkAction);
        std::printf("dropped %d\n", static_cast<int>(action));
        std::fflush(stdout);
        QTimer::singleShot(0, qApp, &QApplication::quit);
    }
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        // Once the window manager has placed it.
        QTimer::singleShot(500, this, [this] {
            const QPoint centre = mapToGlobal(rect().center());
            std::printf("ready %d %d\n", centre.x(), centre.y());
            std::fflush(stdout);
        });
    }

private:
    QStringList m_links;
    QPoint m_pressedAt;
    bool m_dragged = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Source source(QApplication::arguments().mid(1));
    source.move(10, 40);
    source.show();
    return app.exec();
}
