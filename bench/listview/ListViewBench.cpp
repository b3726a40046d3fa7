// Times the download grid at the work it does most: a refresh after each of
// many adds, one fill of a full list, a select all and removal, and a
// transfer shown in the grid.
//
//   QT_QPA_PLATFORM=offscreen tarvik-bench-listview adds [COUNT]
//   QT_QPA_PLATFORM=offscreen tarvik-bench-listview fill [COUNT]
//   QT_QPA_PLATFORM=offscreen tarvik-bench-listview remove [COUNT]   (select all, then remove)
//   QT_QPA_PLATFORM=offscreen tarvik-bench-listview tick [COUNT] [TICKS]   (progress of one item)
//   QT_QPA_PLATFORM=offscreen tarvik-bench-listview transfer PAGE_URL FOLDER
//   QT_QPA_PLATFORM=offscreen tarvik-bench-listview several SECONDS FOLDER PAGE_URL...
//     (the pages downloaded at once, under a full list of finished items; the window's CPU
//     over SECONDS while they run, as a share of one core)
//
// Prints the time taken; a transfer exits 0 when its item ends "Complete".

#include "bench/listview/GridWindow.h"
#include "queue/ItemStatus.h"
#include "queue/ListCommands.h"
#include "queue/QueueRunner.h"
#include "queue/QueueScreen.h"
#include "resolve/LinkResolver.h"
#include "settings/DownloadFolderSetting.h"
#include "transfer/Download.h"
#include "transfer/TransferSetup.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>

namespace {

// The runner's screen with the grid's side only, as the window has it.
class GridScreen : public QueueScreen {
public:
    explicit GridScreen(DownloadListController& view)
        : m_view(view)
    {
    }
    void refreshList() override { m_view.refreshList(); }
    void showCurrentItem(ItemId id) override { m_view.followItem(id); }
    void showRunState(RunState) override { }
    void showStartRefused() override { }
    void warn(const std::string& text, const std::string&, Icon) override
    {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    void ask(const std::string&, Answered answered) override { answered(true); }
    void explainFailure(ItemId, const std::string& reason) override
    {
        std::fprintf(stderr, "failed: %s\n", reason.c_str());
        m_view.explainFailure(reason);
    }

private:
    DownloadListController& m_view;
};

double secondsSince(std::chrono::steady_clock::time_point start)
{
    // A duration of double counts in seconds and keeps the fraction, so 1,500 ms comes out as 1.5
    // with no cast.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double processCpuSeconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Each number gives a different address, so no add repeats an earlier one and the counts checked
// at the end can match.
std::string address(int i)
{
    return "http://www.putfile.com/v/video-number-" + std::to_string(i);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode != "adds" && mode != "fill" && mode != "remove" && mode != "tick"
        && !(mode == "transfer" && argc == 4) && !(mode == "several" && argc >= 5)) {
        std::fprintf(stderr,
            "usage: %s adds [COUNT] | fill [COUNT] | remove [COUNT] | tick [COUNT] [TICKS] | transfer "
            "PAGE_URL "
            "FOLDER\n",
            argv[0]);
        return 2;
    }

    GridWindow shown;
    QWidget& window = shown.window;
    DownloadList& list = shown.list;
    DownloadListController& view = shown.view;
    window.show();
    QApplication::processEvents();

    Download download;
    LinkResolver resolver(
        download.setup(), QDir::temp().filePath(QStringLiteral("tarvik-bench-Parse.qpx")).toStdString());
    GridScreen screen(view);
    QueueRunner runner(list, download, resolver, screen, [] { return true; });
    ListCommands commands(list, screen, runner);

    if (mode == "adds") {
        const int count = argc > 2 ? std::atoi(argv[2]) : 1000;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i)
            commands.AddUrlToList(address(i));
        std::printf("%d adds, each with its refresh: %.3f s\n", count, secondsSince(start));
        return list.count() == count ? 0 : 1;
    }
    if (mode == "fill") {
        const int count = argc > 2 ? std::atoi(argv[2]) : DownloadList::MaxItems;
        for (int i = 0; i < count; ++i)
            list.AddItem(address(i), "Waiting (Auto Detect)", "Waiting", "????");
        const auto start = std::chrono::steady_clock::now();
        view.FillDownloadGrid();
        std::printf("one fill of %d items: %.3f s\n", count, secondsSince(start));
        return view.grid()->model()->rowCount() == count ? 0 : 1;
    }

    if (mode == "remove") {
        const int count = argc > 2 ? std::atoi(argv[2]) : 8000;
        for (int i = 0; i < count; ++i)
            list.AddItem(address(i), "Waiting (Auto Detect)", "Waiting", "????");
        view.FillDownloadGrid();
        auto start = std::chrono::steady_clock::now();
        view.SelectAll();
        std::printf("select all of %d: %.3f s\n", count, secondsSince(start));
        start = std::chrono::steady_clock::now();
        view.RemoveSelected();
        std::printf("remove of %d selected: %.3f s\n", count, secondsSince(start));
        return list.IsListEmpty() ? 0 : 1;
    }
    if (mode == "tick") {
        // What the runner does at each progress report of the item in the middle of the list,
        // shown on screen: it writes the item's status, for a video transfer and a page fetch
        // alike, and the screen hears of it from the list.
        const int count = argc > 2 ? std::atoi(argv[2]) : DownloadList::MaxItems;
        const int ticks = argc > 3 ? std::max(1, std::atoi(argv[3])) : 200;
        for (int i = 0; i < count; ++i)
            list.AddItem(address(i), "Waiting (Auto Detect)", "Waiting", "????");
        view.FillDownloadGrid();
        const int current = count / 2;
        screen.showCurrentItem(list.idAt(current));
        QApplication::processEvents();
        const auto tick = [&](int n, bool page) {
            const std::string status
                = page ? "Preparing (" + std::to_string(n % 101) + "%)" : std::to_string(n % 101);
            list.setStatus(current, status);
            QApplication::processEvents();
        };
        auto start = std::chrono::steady_clock::now();
        for (int n = 0; n < ticks; ++n)
            tick(n, false);
        std::printf("transfer tick with %d items: %.1f us\n", count, secondsSince(start) * 1e6 / ticks);
        // A page tick rebuilt the whole view: fewer of them.
        const int pageTicks = std::max(1, ticks / 50);
        start = std::chrono::steady_clock::now();
        for (int n = 0; n < pageTicks; ++n)
            tick(n, true);
        std::printf("page fetch tick with %d items: %.1f us\n", count, secondsSince(start) * 1e6 / pageTicks);
        return list.count() == count && view.grid()->model()->rowCount() == count ? 0 : 1;
    }
    DownloadFolderSetting folder;
    folder.setGiven(QString::fromLocal8Bit(argv[3]));
    runner.setDownloadFolder(folder);
    if (mode == "several") {
        const double seconds = std::atof(argv[2]);
        const int pages = argc - 4;
        runner.setSimultaneousDownloads(pages);
        download.setup()->setServerLimit(8);
        for (int i = 4; i < argc; ++i)
            commands.AddUrlToList(argv[i]);
        // The rest of the list: finished items, which the run passes by.
        for (int i = list.count(); i < DownloadList::MaxItems; ++i)
            list.AddItem(address(i), "done.flv", "Complete", "1 MB");
        double share = -1;
        int running = 0;
        QTimer::singleShot(0, &runner, [&] { runner.ToggleDownloading(); });
        // Measured once every page transfers, a second and a half in.
        QTimer::singleShot(std::chrono::milliseconds(1500), &runner, [&] {
            for (int i = 0; i < pages; ++i)
                running += ItemStatus(list.at(i).statusText()).isNumber() ? 1 : 0;
            const double before = processCpuSeconds();
            QTimer::singleShot(std::chrono::milliseconds(int(seconds * 1000)), &runner, [&, before] {
                share = (processCpuSeconds() - before) / seconds;
                runner.abandonRun();
            });
        });
        QObject::connect(&runner, &QueueRunner::runEnded, &runner, [] { QApplication::quit(); });
        QApplication::exec();
        std::printf("%d items transferring at once, %d listed: the window's CPU %.1f %% of one core "
                    "(goal < 10 %%)\n",
            running, list.count(), share * 100);
        return running == pages && share >= 0 ? 0 : 1;
    }
    commands.AddUrlToList(argv[2]);
    double seconds = 0;
    QTimer::singleShot(0, &runner, [&] {
        const auto start = std::chrono::steady_clock::now();
        runner.ToggleDownloading();
        seconds = secondsSince(start);
        QApplication::quit();
    });
    QApplication::exec();
    const std::string status = list.at(0).statusText();
    std::printf("run of one item shown in the grid: %.3f s, %s\n", seconds, status.c_str());
    return status == "Complete" ? 0 : 1;
}
