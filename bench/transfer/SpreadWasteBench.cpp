// Bytes a server sends (as the link takes them from it) per byte saved when the Download component fetches
// one file on several connections through a link that holds data: a relay in front of the loopback server
// reads each connection's answer as fast as the server sends it, up to HOLD_MIB ahead, and passes it on at
// KIB_PER_SECOND. Whatever a connection asked for and no longer needs when it stops was sent for nothing. The
// goal is at most 1.10 times the file, the copy byte-exact.
//
//   tarvik-bench-spread-waste [SIZE_MIB [CONNECTIONS [KIB_PER_SECOND [HOLD_MIB [nogoal]]]]]
//
// Defaults: 64 MiB, 8 connections, 1024 KiB/s a connection, 4 MiB held. With
// "nogoal" only the bytes are judged. Exits 0 when the copy is exact and, unless
// nogoal, the goal is met.

#include "bench/transfer/BenchArguments.h"
#include "bench/transfer/LoopbackSocket.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/VideoPages.h"
#include "transfer/Download.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Bytes the link took from the server, heads included: what the server sent.
std::atomic<std::size_t> taken { 0 };

void carry(int client, unsigned short serverPort, std::size_t bytesPerSecond, std::size_t hold)
{
    const int server = loopbacksocket::connectTo(serverPort);
    std::string held;
    std::vector<char> buffer(256 * 1024);
    // The link's rate as credit that grows with time, never more than 50 ms of it saved up.
    auto last = std::chrono::steady_clock::now();
    double credit = 0;
    bool serverOpen = server >= 0;
    while (serverOpen || !held.empty()) {
        const auto now = std::chrono::steady_clock::now();
        credit = std::min(credit + std::chrono::duration<double>(now - last).count() * double(bytesPerSecond),
            double(bytesPerSecond) / 20);
        last = now;
        const auto allowed = std::size_t(credit);
        pollfd fds[2] = { { client, short(POLLIN | (!held.empty() && allowed > 0 ? POLLOUT : 0)), 0 },
            { serverOpen ? server : -1, short(held.size() < hold ? POLLIN : 0), 0 } };
        if (::poll(fds, 2, 5) < 0)
            break;
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t count = ::recv(client, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (count == 0 || (count < 0 && errno != EAGAIN))
                break;
            if (count > 0 && serverOpen
                && ::send(server, buffer.data(), std::size_t(count), MSG_NOSIGNAL) != count)
                break;
        }
        if (serverOpen && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t count
                = ::recv(server, buffer.data(), std::min(buffer.size(), hold - held.size()), MSG_DONTWAIT);
            if (count > 0) {
                held.append(buffer.data(), std::size_t(count));
                taken += std::size_t(count);
            } else if (count == 0 || errno != EAGAIN)
                serverOpen = false;
        }
        if ((fds[0].revents & POLLOUT) && !held.empty() && allowed > 0) {
            const ssize_t count
                = ::send(client, held.data(), std::min(held.size(), allowed), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (count < 0 && errno != EAGAIN)
                break;
            if (count > 0) {
                held.erase(0, std::size_t(count));
                credit -= double(count);
            }
        }
    }
    if (server >= 0)
        ::close(server);
    ::close(client);
}

class Link {
public:
    Link(unsigned short serverPort, std::size_t bytesPerSecond, std::size_t hold)
    {
        m_listener = loopbacksocket::listenOnFreePort(m_port);
        m_accepting = std::thread([=, this] {
            for (;;) {
                const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (client < 0)
                    return;
                std::thread(carry, client, serverPort, bytesPerSecond, hold).detach();
            }
        });
    }
    ~Link()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_accepting.join();
    }
    unsigned short port() const { return m_port; }

private:
    int m_listener = -1;
    unsigned short m_port = 0;
    std::thread m_accepting;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::size_t mib = bencharguments::number(argc, argv, 1, 64);
    const int connections = int(bencharguments::number(argc, argv, 2, 8));
    const std::size_t kib = bencharguments::number(argc, argv, 3, 1024);
    const std::size_t holdMib = bencharguments::number(argc, argv, 4, 4);
    const bool checkGoal = !bencharguments::has(argc, argv, 5, "nogoal");
    if (mib == 0 || connections < 1 || kib == 0) {
        std::fprintf(
            stderr, "usage: %s [SIZE_MIB [CONNECTIONS [KIB_PER_SECOND [HOLD_MIB [nogoal]]]]]\n", argv[0]);
        return 2;
    }

    ServedFile file;
    file.body = videoBytes(mib << 20);
    LoopbackServer server;
    server.serveFile("/video.flv", file);
    Link link(server.port(), kib << 10, std::max<std::size_t>(holdMib << 20, 64 * 1024));

    QTemporaryDir dir;
    const std::string target = dir.filePath(QStringLiteral("video.flv")).toStdString();
    Download download;
    download.setConnectionLimit(connections);
    download.setUrl("http://127.0.0.1:" + std::to_string(link.port()) + "/video.flv");
    download.setLocalFile(target);
    bool completed = false;
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(0, &download, [&] {
        download.RequestInformation();
        completed = download.StartDownload();
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    const double seconds = double(clock.elapsed()) / 1000.0;

    QFile saved(QString::fromStdString(target));
    const bool exact
        = completed && saved.open(QIODevice::ReadOnly) && saved.readAll().toStdString() == file.body;
    const double perByte = double(taken.load()) / double(file.body.size());
    std::printf("%zu MiB, at most %d connections (%d used) at %zu KiB/s each through a link holding %zu MiB: "
                "%.3f bytes "
                "sent per byte saved (goal <= 1.10), %.1f s, %s\n",
        mib, connections, download.connectionsUsed(), kib, holdMib, perByte, seconds,
        exact ? "byte-exact" : "NOT byte-exact");
    return exact && (perByte <= 1.10 || !checkGoal) ? 0 : 1;
}
