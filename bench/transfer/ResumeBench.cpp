// Bytes sent per byte saved on a link that cuts the transfer every tenth of
// the file: the component continues each cut with a range, so the figure stays
// near 1 (the goal is at most 1.05), where starting over would send about 5.5
// times the file.
//
//   tarvik-bench-resume [SIZE_MIB [CONNECTIONS [reset]]]
//
// SIZE_MIB is the file's size (64 by default), CONNECTIONS the most connections
// to it (1 by default); with "reset" each cut is a reset, which drops what was in
// flight, rather than an orderly close. Exits 0 when the saved file is byte-exact
// and the goal is met.

#include "tests/support/LoopbackServer.h"
#include "transfer/Download.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
    const int connections = argc > 2 ? std::atoi(argv[2]) : 1;
    const bool reset = argc > 3 && std::string(argv[3]) == "reset";
    if (mib == 0 || connections < 1) {
        std::fprintf(stderr, "usage: %s [SIZE_MIB [CONNECTIONS]]\n", argv[0]);
        return 2;
    }

    ServedFile file;
    file.body.resize(mib << 20);
    for (std::size_t i = 0; i < file.body.size(); ++i)
        file.body[i] = static_cast<char>((i * 31 + i / 4093) % 251);
    for (int tenth = 1; tenth < 10; ++tenth)
        file.cutsAt.push_back(file.body.size() * static_cast<std::size_t>(tenth) / 10);
    file.resetAtCut = reset;
    LoopbackServer server;
    server.serveFile("/video.flv", file);

    QTemporaryDir dir;
    const std::string target = dir.filePath(QStringLiteral("video.flv")).toStdString();
    Download download;
    download.setConnectionLimit(connections);
    // The waits between attempts would only make the run longer; the bytes are the figure.
    RetryPolicy policy;
    policy.delays = std::vector<std::chrono::milliseconds>(12, std::chrono::milliseconds(1));
    download.setRetryPolicy(policy);
    int retries = 0;
    QObject::connect(
        &download, &Download::DownloadRetrying, &download, [&](qint64, int retry, int) { retries = retry; });
    TransferRequest request = TransferRequest::of(server.url("/video.flv"), target);
    request.keepParts = true;

    bool completed = false;
    QTimer::singleShot(0, &download, [&] {
        download.RequestInformation(request);
        completed = download.StartDownload(request).completed();
        QCoreApplication::quit();
    });
    QCoreApplication::exec();

    QFile saved(QString::fromStdString(target));
    const bool exact
        = completed && saved.open(QIODevice::ReadOnly) && saved.readAll().toStdString() == file.body;
    const double perByte = double(server.bodyBytesSent()) / double(file.body.size());
    std::printf("%zu MiB, %d connection(s), cuts by %s, %d retries: %zu bytes sent, %.3f per byte saved "
                "(goal <= 1.05), %s\n",
        mib, connections, reset ? "reset" : "close", retries, server.bodyBytesSent(), perByte,
        exact ? "byte-exact" : "NOT byte-exact");
    return exact && perByte <= 1.05 ? 0 : 1;
}
