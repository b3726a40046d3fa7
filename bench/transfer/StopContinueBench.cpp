// Bytes sent per byte saved when tarvik-get is stopped half way on several
// connections and run again: by SIGKILL (the record is at most a second old), by
// SIGINT (the record is written at the stop), and by a cut of every connection
// (the run goes on by itself). The goal is at most 1.10 times the file in all,
// and every copy byte-exact.
//
//   tarvik-bench-stop-continue [SIZE_MIB [CONNECTIONS [KIB_PER_SECOND [nogoal]]]]
//
// SIZE_MIB is the file (32 by default), CONNECTIONS the most connections (8),
// KIB_PER_SECOND each answer's rate until the stop (256). tarvik-get is the one
// beside this program. With "nogoal" only the bytes are judged (a tiny file is
// done before a record is due). Exits 0 when every copy is exact and, unless
// nogoal, every figure meets the goal.

#include "bench/transfer/BenchArguments.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/VideoPages.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr double goal = 1.10;

struct Run {
    bool exact = false;
    double perByte = 0;
    double seconds = 0;
};

QProcess* startGet(QProcess& process, const QTemporaryDir& place, const QStringList& arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), place.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), place.filePath(QStringLiteral("config")));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tarvik-get"), arguments);
    return process.waitForStarted() ? &process : nullptr;
}

Run stopAndContinue(const char* how, std::size_t mib, int connections, std::size_t rate)
{
    Run run;
    LoopbackServer server;
    ServedFile file;
    file.body = videoBytes(mib << 20);
    file.bytesPerSecond = rate;
    server.serveFile("/v/long.flv", file);
    const std::string address = servePutFilePage(server, "long", "/v/long.flv");
    QTemporaryDir place;
    QDir().mkpath(place.filePath(QStringLiteral("home")));
    const QString out = place.filePath(QStringLiteral("out"));
    const QStringList arguments { QStringLiteral("--dir"), out, QStringLiteral("--connections"),
        QString::number(connections), QString::fromStdString(address) };
    const auto sent = [&] { return double(server.bodyBytesSent()) / double(file.body.size()); };
    const std::string stop = how;

    QElapsedTimer clock;
    clock.start();
    QProcess first;
    if (!startGet(first, place, arguments))
        return run;
    while (sent() < 0.5 && first.state() == QProcess::Running)
        QThread::msleep(5);
    file.bytesPerSecond = 0;
    if (stop == "cut") {
        server.serveFile("/v/long.flv", file);
        server.cutEveryConnection();
        first.waitForFinished(120000);
    } else {
        ::kill(static_cast<pid_t>(first.processId()), stop == "kill" ? SIGKILL : SIGINT);
        first.waitForFinished(20000);
        server.serveFile("/v/long.flv", file);
        QProcess second;
        if (!startGet(second, place, arguments))
            return run;
        second.waitForFinished(120000);
    }
    run.seconds = double(clock.elapsed()) / 1000.0;
    QFile saved(out + QStringLiteral("/long.flv"));
    run.exact = saved.open(QIODevice::ReadOnly) && saved.readAll().toStdString() == file.body;
    run.perByte = sent();
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::size_t mib = bencharguments::number(argc, argv, 1, 32);
    const int connections = int(bencharguments::number(argc, argv, 2, 8));
    const std::size_t kib = bencharguments::number(argc, argv, 3, 256);
    const bool checkGoal = !bencharguments::has(argc, argv, 4, "nogoal");
    if (mib == 0 || connections < 1 || kib == 0) {
        std::fprintf(stderr, "usage: %s [SIZE_MIB [CONNECTIONS [KIB_PER_SECOND [nogoal]]]]\n", argv[0]);
        return 2;
    }
    bool passed = true;
    for (const char* how : { "kill", "interrupt", "cut" }) {
        const Run run = stopAndContinue(how, mib, connections, kib << 10);
        const bool met = run.perByte <= goal;
        std::printf(
            "%zu MiB, %d connections at %zu KiB/s each, stopped at 50 %% by %s: %.3f bytes sent per byte "
            "(goal <= %.2f), %.1f s, %s\n",
            mib, connections, kib, how, run.perByte, goal, run.seconds,
            run.exact ? "byte-exact" : "NOT byte-exact");
        passed = passed && run.exact && (met || !checkGoal);
    }
    return passed ? 0 : 1;
}
