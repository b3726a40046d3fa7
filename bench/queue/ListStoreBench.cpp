// Times keeping a full download list on disk: writing 32,767 items (the
// gathered write during a run, and the last one at shutdown) and reading
// them back at start.
//
//   tarvik-bench-list-store [COUNT] [FOLDER]     (default 32,767 items, a temporary folder)

#include "queue/DownloadList.h"
#include "queue/ListStore.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

double secondsOf(auto&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count
        = std::clamp(argc > 1 ? std::atoi(argv[1]) : DownloadList::MaxItems, 1, DownloadList::MaxItems);
    QTemporaryDir tmp;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : tmp.path();

    DownloadList list;
    for (int i = 0; i < count; ++i)
        list.AddItem("http://www.youtube.com/watch?v=" + std::to_string(1000000 + i),
            "A video with a name of ordinary length " + std::to_string(i) + ".flv",
            i % 3 ? "Complete" : "Waiting", "12.3 MB");
    ListStore store(list, folder);
    constexpr int Rounds = 5;
    double slowest = 0;
    bool saved = true;
    for (int round = 0; round < Rounds; ++round) {
        list.setStatus(0, std::to_string(round));
        store.listChanged();
        slowest = std::max(slowest, secondsOf([&] { saved = store.save() && saved; }));
    }
    DownloadList read;
    ListStore reader(read, folder);
    const double reading = secondsOf([&] { reader.restore(); });
    std::printf("%d items: saved in at most %.1f ms (of %d writes), read back in %.1f ms\n", count,
        slowest * 1000, Rounds, reading * 1000);
    return saved && read.count() == count ? 0 : 1;
}
