// A relay on 127.0.0.1 in front of a server, playing a link that cuts: every
// connection through it is closed once it has carried CUT_BYTES towards the
// client, after the link has hung for 5 ms and up to JITTER_MS more. New
// connections go through at once.
//
//   tarvik-bench-cutting-relay UPSTREAM_PORT CUT_BYTES [JITTER_MS]
//
// Prints the port it listens on, then relays until it is killed.

#include "bench/transfer/LoopbackSocket.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <random>
#include <thread>

namespace {

bool sendAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

void relay(int client, unsigned short upstreamPort, std::size_t cutBytes, int jitterMs, unsigned seed)
{
    const int server = loopbacksocket::connectTo(upstreamPort);
    std::size_t carried = 0;
    char buffer[64 * 1024];
    bool cut = false;
    while (server >= 0 && !cut) {
        pollfd fds[2] = { { client, POLLIN, 0 }, { server, POLLIN, 0 } };
        if (::poll(fds, 2, -1) <= 0)
            break;
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t count = ::recv(client, buffer, sizeof buffer, 0);
            if (count <= 0 || !sendAll(server, buffer, static_cast<std::size_t>(count)))
                break;
        }
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            const std::size_t room = cutBytes - carried;
            const ssize_t count = ::recv(server, buffer, std::min(sizeof buffer, room), 0);
            if (count <= 0 || !sendAll(client, buffer, static_cast<std::size_t>(count)))
                break;
            carried += static_cast<std::size_t>(count);
            cut = carried >= cutBytes;
        }
    }
    if (cut) {
        std::minstd_rand random(seed);
        const int hang
            = 5 + (jitterMs > 0 ? static_cast<int>(random() % static_cast<unsigned>(jitterMs + 1)) : 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(hang));
    }
    if (server >= 0)
        ::close(server);
    ::close(client);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s UPSTREAM_PORT CUT_BYTES [JITTER_MS]\n", argv[0]);
        return 2;
    }
    const auto upstreamPort = static_cast<unsigned short>(std::atoi(argv[1]));
    const std::size_t cutBytes = std::strtoull(argv[2], nullptr, 10);
    const int jitterMs = argc == 4 ? std::atoi(argv[3]) : 0;
    if (upstreamPort == 0 || cutBytes == 0 || jitterMs < 0) {
        std::fprintf(stderr, "usage: %s UPSTREAM_PORT CUT_BYTES [JITTER_MS]\n", argv[0]);
        return 2;
    }

    unsigned short port = 0;
    const int listener = loopbacksocket::listenOnFreePort(port);
    if (listener < 0) {
        std::perror("listen");
        return 1;
    }
    std::printf("%u\n", static_cast<unsigned>(port));
    std::fflush(stdout);

    unsigned seed = 1;
    for (;;) {
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        std::thread(relay, client, upstreamPort, cutBytes, jitterMs, seed++).detach();
    }
}
