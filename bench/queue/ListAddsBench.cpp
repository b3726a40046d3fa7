// Times adding addresses to the download list before and after a run, as the
// window and tarvik-get add them: the duplicate test must stay a look-up, so
// that the time grows with the number of addresses, not with its square.
//
//   tarvik-bench-list-adds [COUNT]      (default 20,000)
//
// The run goes over addresses of no supported site, so it ends without network.

#include "queue/DownloadQueue.h"
#include "queue/QueueScreen.h"
#include "settings/DownloadFolderSetting.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class SilentScreen : public QueueScreen {
public:
    void refreshList() override { }
    void showRunState(RunState) override { }
    void showStartRefused() override { }
    void warn(const std::string&, const std::string&, Icon) override { }
    void ask(const std::string&, Answered answered) override { answered(true); }
};

double secondsToAdd(ListCommands& commands, const std::string& prefix, int count)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i)
        commands.AddUrlToList(prefix + std::to_string(i));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 20000;
    QTemporaryDir tmp;
    SilentScreen screen;
    DownloadQueue queue(
        tmp.filePath(QStringLiteral("Parse.qpx")).toStdString(),
        [&screen](DownloadList&, Download&) -> QueueScreen& { return screen; }, [] { return true; });
    DownloadFolderSetting folder;
    folder.setGiven(tmp.filePath(QStringLiteral("videos")));
    queue.runner().setDownloadFolder(folder);

    const double before = secondsToAdd(queue.commands(), "http://www.example.org/before?v=", count / 2);
    queue.runner().ToggleDownloading();
    const double after = secondsToAdd(queue.commands(), "http://www.example.org/after?v=", count - count / 2);
    std::printf("%d addresses before a run: %.3f s, %d after it: %.3f s (list of %d)\n", count / 2, before,
        count - count / 2, after, queue.list().count());
    return queue.list().count() == count || count > DownloadList::MaxItems ? 0 : 1;
}
