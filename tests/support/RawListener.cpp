/*
 * Opens a TCP listener on a loopback port and accepts nothing until a test asks for it. The kernel
 * completes connections by itself and queues them up to the backlog, so a client can be connected
 * while its connection still waits here. Setup that fails throws std::system_error.
 */
#include "tests/support/RawListener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace {

// A listener that did not come up would make its test pass or fail for the wrong reason.
void require(int result, const char* what)
{
    if (result != 0)
        throw std::system_error(errno, std::generic_category(), what);
}

sockaddr_in loopback(std::uint16_t port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// Tells which port the kernel chose for a socket bound to port 0, so it has to come after bind.
std::uint16_t boundPort(int fd)
{
    sockaddr_in address {};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

} // namespace

RawListener::RawListener(int backlog)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    auto address = loopback(0);
    require(::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), "bind 127.0.0.1");
    require(::listen(m_fd, backlog), "listen on 127.0.0.1");
    m_port = boundPort(m_fd);
}

RawListener::~RawListener()
{
    if (m_filler >= 0)
        ::close(m_filler);
    ::close(m_fd);
}

void RawListener::fillAcceptQueue()
{
    // This connection is never accepted and stays open until the destructor, which keeps its place
    // in the queue taken. Linux lets a backlog of 0 hold one connection, so one filler is enough.
    // Call this once at most: m_filler holds a single descriptor.
    m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    auto address = loopback(m_port);
    require(
        ::connect(m_filler, reinterpret_cast<sockaddr*>(&address), sizeof address), "fill the accept queue");
}

bool RawListener::hasPendingConnection() const
{
    // A timeout of 0 looks without waiting, and poll leaves the connection in the queue for
    // acceptAndRead().
    pollfd listening { m_fd, POLLIN, 0 };
    return ::poll(&listening, 1, 0) > 0;
}

std::string RawListener::acceptAndRead(std::chrono::milliseconds timeout)
{
    pollfd listening { m_fd, POLLIN, 0 };
    if (::poll(&listening, 1, int(timeout.count())) <= 0)
        return {};
    const int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return {};
    std::string data;
    pollfd readable { client, POLLIN, 0 };
    // The timeout starts anew here, so a call with 500 ms can last nearly 1000. A single recv
    // takes what has arrived, 4096 bytes at most. An empty result can mean no connection, no data
    // or a client that closed.
    if (::poll(&readable, 1, int(timeout.count())) > 0) {
        char buffer[4096];
        const auto got = ::recv(client, buffer, sizeof buffer, 0);
        if (got > 0)
            data.assign(buffer, std::size_t(got));
    }
    ::close(client);
    return data;
}

std::uint16_t closedPort()
{
    // Bound but never listening, then closed: connections to the port are refused as long as no
    // other process takes it.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    auto address = loopback(0);
    require(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), "bind 127.0.0.1");
    const auto port = boundPort(fd);
    ::close(fd);
    return port;
}
