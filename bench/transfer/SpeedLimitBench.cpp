// How closely the speed limit holds on a fast link: one file from the loopback
// server, on several connections, under a limit, for about SECONDS. Prints the
// rate of the whole transfer and of its worst whole second against the limit;
// the goal is the whole within 10 %.
//
//   tarvik-bench-speed-limit [SECONDS [KIB_PER_SECOND [CONNECTIONS [nogoal]]]]
//
// 10 s at 4096 KiB/s on 4 connections by default. Exits 0 when the copy is exact
// and, unless nogoal, the whole transfer's rate is within 10 % of the limit.

#include "bench/transfer/BenchArguments.h"
#include "tests/support/LoopbackServer.h"
#include "transfer/Download.h"
#include "transfer/http/SpeedLimit.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const unsigned long seconds = bencharguments::number(argc, argv, 1, 10);
    const unsigned long kib = bencharguments::number(argc, argv, 2, 4096);
    const int connections = int(bencharguments::number(argc, argv, 3, 4));
    const bool judge = !bencharguments::has(argc, argv, 1, "nogoal");
    const std::int64_t rate = std::int64_t(kib) * 1024;

    std::string body(std::size_t(rate) * seconds, '\0');
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = char((i * 31 + i / 4093) % 256);
    LoopbackServer server;
    ServedFile file;
    file.body = body;
    server.serveFile("/v.mp4", file);

    QTemporaryDir dir;
    const auto limit = std::make_shared<SpeedLimit>();
    limit->setRate(rate);
    Download download;
    download.setSpeedLimit(limit);
    download.setConnectionLimit(connections);
    download.setUrl(server.url("/v.mp4"));
    download.RequestInformation();
    download.setLocalFile(dir.filePath(QStringLiteral("v.mp4")).toStdString());

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    // Bytes received at each whole second.
    std::vector<qint64> atSecond { 0 };
    QObject::connect(&download, &Download::DownloadProgress, &download, [&](qint64) {
        while (Clock::now() - start >= std::chrono::seconds(atSecond.size()))
            atSecond.push_back(download.bytesReceived());
    });
    const bool completed = download.StartDownload();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    QFile copy(dir.filePath(QStringLiteral("v.mp4")));
    const bool exact = completed && copy.open(QIODevice::ReadOnly) && copy.readAll().toStdString() == body;
    double worst = 0;
    for (std::size_t i = 1; i < atSecond.size(); ++i)
        worst = std::max(worst, std::abs(double(atSecond[i] - atSecond[i - 1]) / double(rate) - 1));
    const double whole = double(body.size()) / elapsed / double(rate);
    std::printf(
        "speed limit %lu KiB/s, %d connections at most (%d used), %.2f s: the whole at %.3f x the limit, "
        "the worst whole second %.1f %% off%s\n",
        kib, connections, download.connectionsUsed(), elapsed, whole, worst * 100,
        exact ? "" : "; THE COPY IS NOT EXACT");
    const bool met = std::abs(whole - 1) <= 0.10;
    if (judge)
        std::printf("goal: within 10 %% over the whole: %s\n", met ? "met" : "NOT MET");
    return exact && (!judge || met) ? 0 : 1;
}
