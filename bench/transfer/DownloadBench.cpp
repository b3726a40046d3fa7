// Copies one address into one file through the Download component, from
// inside a running event loop, the way the program does it.
//
//   tarvik-bench-transfer URL FILE [CONNECTIONS [retrying]]
//
// CONNECTIONS is the most connections to the file (8 by default, 1: one). With
// "retrying" a failed attempt is asked again and continued as the program does
// it (its part kept, its retries and waits).
// Exits 0 when the transfer completed; prints the size and the wall time.

#include "transfer/Download.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3 || argc > 5 || (argc == 5 && std::string(argv[4]) != "retrying")) {
        std::fprintf(stderr, "usage: %s URL FILE [CONNECTIONS [retrying]]\n", argv[0]);
        return 2;
    }

    Download download;
    if (argc >= 4)
        download.setConnectionLimit(std::atoi(argv[3]));
    TransferRequest request = TransferRequest::of(argv[1], argv[2]);
    if (argc == 5) {
        request.keepParts = true;
        download.setRetryPolicy(RetryPolicy::standard());
    }
    qint64 lastProgress = 0;
    std::string error;
    QObject::connect(
        &download, &Download::DownloadProgress, &download, [&](qint64 value) { lastProgress = value; });
    QObject::connect(
        &download, &Download::DownloadError, &download, [&](const std::string& text) { error = text; });
    // Something else keeps happening in the loop, as in the program.
    QTimer tick;
    int ticks = 0;
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] { ++ticks; });
    tick.start(100);

    bool completed = false;
    std::chrono::steady_clock::duration took {};
    QTimer::singleShot(0, &download, [&] {
        const auto started = std::chrono::steady_clock::now();
        try {
            completed = download.StartDownload(request).completed();
        } catch (const DownloadFailure& failure) {
            error = failure.what();
        }
        took = std::chrono::steady_clock::now() - started;
        QCoreApplication::quit();
    });
    QCoreApplication::exec();

    const double seconds = std::chrono::duration<double>(took).count();
    if (!completed) {
        std::fprintf(stderr, "transfer failed: %s\n", error.empty() ? "cancelled" : error.c_str());
        return 1;
    }
    // The file, not FileSize: a server may announce no size, or a wrong one.
    const double mebibytes = double(QFileInfo(QString::fromLocal8Bit(argv[2])).size()) / (1024.0 * 1024.0);
    std::printf(
        "%.0f MiB in %.3f s (%.0f MiB/s) over at most %d connections, last progress %lld, %d timer ticks\n",
        mebibytes, seconds, mebibytes / seconds, download.connectionsUsed(),
        static_cast<long long>(lastProgress), ticks);
    return 0;
}
