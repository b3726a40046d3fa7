// How long a shown window takes to list a batch of addresses handed to it, as
// a second start hands them over: 10,000 and a full list of 32,767 by default.
// Offscreen is enough (QT_QPA_PLATFORM=offscreen); prints one line a batch.
//
//   tarvik-bench-hand-over [COUNT...]

#include "listview/DownloadGrid.h"
#include "listview/DownloadListController.h"
#include "platform/LeakSuppressions.h"
#include "shell/MessageBoxPrompt.h"
#include "shell/MonitorPort.h"
#include "shell/frmMain.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QQuickWindow>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Runs one round per batch size: a new temporary home, a new window loaded and shown on it, the
// addresses built, then one timed call to addAddresses. The row count of the grid's model, read
// right after that call, decides whether the batch passes. A batch with a wrong row count does not
// stop the later ones, but a failed Load ends the run at once.
class NoAgent : public MonitorPort {
public:
    void Monitor(bool) override { }
};

} // namespace

int main(int argc, char** argv)
{
    // Has to come before the first Quick window is created; a backend set in the environment takes
    // precedence.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = { 10000, 32767 };

    int status = 0;
    for (const int count : counts) {
        QTemporaryDir home;
        // Set before the window is built, and anew for each batch, so that its settings go under
        // this round's folder.
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
        MessageBoxPrompt prompt(nullptr, QStringLiteral("Tarvik"));
        prompt.setShowing(false);
        NoAgent agent;
        frmMain window(frmMain::Desktop { QString::fromLocal8Bit(TARVIK_PROGRAM_DIR), prompt, agent,
            [](QWidget*, const QString&, const QString&, const std::function<void(const QString&)>& chosen) {
                chosen({});
            },
            [](const QUrl&) { return true; }, [] { return true; },
            home.filePath(QStringLiteral("Parse.qpx")).toStdString(), nullptr, [] {},
            home.filePath(QStringLiteral("data")) });
        QString error;
        if (!window.Load(error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        window.show();
        // Handles the events pending from show before the clock starts.
        QCoreApplication::processEvents();

        QStringList addresses;
        // The number makes each address distinct, so none repeats another in the batch.
        for (int i = 0; i < count; ++i)
            addresses << QStringLiteral("http://www.youtube.com/watch?v=bench%1").arg(i);
        QElapsedTimer timer;
        timer.start();
        window.addAddresses(addresses);
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        const int rows = window.view().grid()->model()->rowCount();
        std::printf("%d addresses handed over: %d listed in %.3f s\n", count, rows, seconds);
        // A batch of 40000 must give 32767 rows, one of 10000 all 10000.
        if (rows != std::min(count, 32767))
            status = 1;
        window.terminate();
    }
    return status;
}
