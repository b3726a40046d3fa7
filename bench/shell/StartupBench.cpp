// How long the window takes from the start of the process to its first frame,
// and how much memory it holds when idle with a hundred items listed. Run it
// on a real display (see startup.sh); it prints one line of figures.

#include "listview/DownloadListController.h"
#include "platform/LeakSuppressions.h"
#include "shell/FlashHost.h"
#include "shell/MessageBoxPrompt.h"
#include "shell/MonitorPort.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

class NoAgent : public MonitorPort {
public:
    void Monitor(bool) override { }
};

// Milliseconds since the kernel started this process.
double sinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The fields after the command's closing parenthesis; starttime is field 22.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble();
    timespec now {};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
    return nowMs - startTicks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

class FirstPaint : public QObject {
public:
    double at = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && at < 0)
            at = sinceProcessStart();
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char** argv)
{
    // As the program chooses its renderer.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    MessageBoxPrompt prompt(nullptr, QStringLiteral("Tarvik"));
    prompt.setShowing(false);
    NoAgent agent;
    frmMain window(frmMain::Desktop { QString::fromLocal8Bit(TARVIK_PROGRAM_DIR), prompt, agent,
        [](QWidget*, const QString&, const QString&, const std::function<void(const QString&)>& chosen) {
            chosen({});
        },
        [](const QUrl&) { return true; }, [] { return true; },
        home.filePath(QStringLiteral("Parse.qpx")).toStdString(), nullptr, {},
        home.filePath(QStringLiteral("data")) });
    QString error;
    if (!window.Load(error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // The face's first paint into the window is its first frame.
    FirstPaint firstPaint;
    window.flash().installEventFilter(&firstPaint);
    window.show();

    QTimer::singleShot(1500, &app, [&] {
        for (int i = 0; i < 100; ++i)
            window.commands().AddUrlToList("http://www.youtube.com/watch?v=bench" + std::to_string(i));
        QTimer::singleShot(1500, &app, [&] {
            std::printf(
                "first frame %.0f ms after the process started; resident %.1f MB idle with 100 items\n",
                firstPaint.at, static_cast<double>(residentKiB()) / 1024.0);
            app.quit();
        });
    });
    return app.exec();
}
