#pragma once

// The loopback server's side of one connection: the socket with waits that the
// server's stop ends at once, and the player of one scripted response onto it
// (delay, head, plain or chunked body, pacing, the pause and the cut).

#include "tests/support/LoopbackServer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <limits>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

namespace loopback {

using Clock = std::chrono::steady_clock;

// Output is gathered into writes of about this size, so that chunk framing of a
// large body costs few system calls.
inline constexpr std::size_t kWriteBatch = 256 * 1024;
// How long a closing connection waits for the client to hang up, so that
// unread client bytes do not turn our FIN into a reset.
inline constexpr std::chrono::milliseconds kLingerOnClose { 1000 };

// One accepted socket. Every wait also watches the server's wake-up pipe, so
// that stopping the server ends any read, write or delay at once.
class Channel {
public:
    Channel(int fd, int wakeFd)
        : m_fd(fd)
        , m_wakeFd(wakeFd)
    {
    }
    ~Channel() { ::close(m_fd); }
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // Appends what arrives to buffer; false on end of stream, error or stop.
    bool receive(std::string& buffer)
    {
        char chunk[64 * 1024];
        for (;;) {
            const auto got = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (got > 0) {
                buffer.append(chunk, std::size_t(got));
                return true;
            }
            if (got == 0)
                return false;
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                return false;
            if (!waitFor(POLLIN, -1))
                return false;
        }
    }

    bool sendAll(std::string_view data)
    {
        while (!data.empty()) {
            const auto sent = ::send(m_fd, data.data(), data.size(), MSG_NOSIGNAL);
            if (sent >= 0) {
                data.remove_prefix(std::size_t(sent));
                continue;
            }
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                return false;
            if (!waitFor(POLLOUT, -1))
                return false;
        }
        return true;
    }

    // False when the server stops before the time is up.
    bool sleepFor(std::chrono::milliseconds duration)
    {
        const auto deadline = Clock::now() + duration;
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return true;
            pollfd wake { m_wakeFd, POLLIN, 0 };
            const int ready = ::poll(&wake, 1, int(std::min<long long>(left.count(), 1 << 30)));
            if (ready > 0)
                return false;
            if (ready < 0 && errno != EINTR)
                return false;
        }
    }

    // Sends FIN, then reads until the client hangs up (or a short while passes),
    // so that the client sees an orderly end rather than a reset.
    void hangUp()
    {
        ::shutdown(m_fd, SHUT_WR);
        const auto deadline = Clock::now() + kLingerOnClose;
        char sink[16 * 1024];
        for (;;) {
            const auto got = ::recv(m_fd, sink, sizeof sink, 0);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                return;
            if (got > 0)
                continue;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0 || !waitFor(POLLIN, int(left.count())))
                return;
        }
    }

    // Makes the close that follows a reset: unsent and unread bytes are dropped.
    void resetOnClose()
    {
        const linger abort { 1, 0 };
        ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }

private:
    // False on stop, timeout or a poll failure.
    bool waitFor(short events, int timeoutMs)
    {
        pollfd fds[2] = { { m_fd, events, 0 }, { m_wakeFd, POLLIN, 0 } };
        for (;;) {
            const int ready = ::poll(fds, 2, timeoutMs);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0 || fds[1].revents != 0)
                return false;
            return true;
        }
    }

    int m_fd;
    int m_wakeFd;
};

// Plays one scripted response onto a channel: delay, head, body (plain or
// chunked), the pause and the cut. Body positions count bytes of the body
// itself, not of the chunk framing around them.
class ResponseWriter {
public:
    // cuts, when given, counts the server's cuts of every connection: one made while this
    // answer goes out ends it there.
    ResponseWriter(Channel& channel, const ScriptedResponse& response, std::atomic<std::size_t>& bodyBytes,
        const std::atomic<unsigned>* cuts = nullptr)
        : m_channel(channel)
        , m_response(response)
        , m_bodyBytes(bodyBytes)
        , m_cuts(cuts)
        , m_cutsAtStart(cuts ? cuts->load() : 0)
        , m_stallPending(response.stallAfterBodyBytes.has_value())
    {
    }

    // False when the connection must not be used again: it failed, or the
    // script cuts it.
    bool play(bool withBody)
    {
        if (m_response.delay.count() > 0 && !m_channel.sleepFor(m_response.delay))
            return false;
        if (!write(m_response.head))
            return false;
        const std::string_view body = withBody ? std::string_view(m_response.body) : std::string_view();
        const bool complete = (withBody && m_response.chunked) ? playChunked(body) : playPayload(body);
        if (!flush() || !complete)
            return false;
        return !m_response.closeAfterBodyBytes.has_value();
    }

private:
    bool playChunked(std::string_view body)
    {
        const std::size_t size = std::max<std::size_t>(m_response.chunkSize, 1);
        for (std::size_t offset = 0; offset < body.size(); offset += size) {
            if (limitReached())
                return false;
            const auto piece = body.substr(offset, size);
            char sizeLine[32];
            const int length = std::snprintf(sizeLine, sizeof sizeLine, "%zx\r\n", piece.size());
            if (!write(std::string_view(sizeLine, std::size_t(length))) || !payload(piece) || !write("\r\n"))
                return false;
        }
        if (!stallIfDue() || limitReached())
            return false;
        return write("0\r\n\r\n");
    }

    bool playPayload(std::string_view body) { return payload(body) && stallIfDue(); }

    bool payload(std::string_view data)
    {
        while (!data.empty()) {
            if (!stallIfDue() || limitReached() || !waitForRate(data.size()))
                return false;
            std::size_t take = std::min(data.size(), paceSlice());
            if (m_stallPending)
                take = std::min(take, *m_response.stallAfterBodyBytes - m_sent);
            if (m_response.closeAfterBodyBytes)
                take = std::min(take, *m_response.closeAfterBodyBytes - m_sent);
            if (!write(data.substr(0, take)))
                return false;
            m_sent += take;
            m_bodyBytes += take;
            data.remove_prefix(take);
        }
        return true;
    }

    bool paced() const { return m_response.bytesPerSecond > 0 || m_response.sharedRate; }

    // A fiftieth of a second's worth at the slowest rate in force, so that the pace is even.
    std::size_t paceSlice() const
    {
        std::size_t rate = 0;
        if (m_response.bytesPerSecond > 0)
            rate = m_response.bytesPerSecond;
        if (m_response.sharedRate && (rate == 0 || m_response.sharedRate->bytesPerSecond() < rate))
            rate = m_response.sharedRate->bytesPerSecond();
        return rate == 0 ? std::numeric_limits<std::size_t>::max() : std::max<std::size_t>(rate / 50, 1);
    }

    // Waits until the next slice may go out; false when the server stops meanwhile.
    bool waitForRate(std::size_t left)
    {
        if (!paced())
            return true;
        const std::size_t slice = std::min(left, paceSlice());
        if (!flush())
            return false;
        auto when = Clock::now();
        if (m_response.bytesPerSecond > 0) {
            const auto now = Clock::now();
            if (m_nextOwn < now)
                m_nextOwn = now;
            when = m_nextOwn;
            m_nextOwn += std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(double(slice) / double(m_response.bytesPerSecond)));
        }
        if (m_response.sharedRate)
            when = std::max(when, m_response.sharedRate->reserve(slice));
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now());
        return wait.count() <= 0 || m_channel.sleepFor(wait);
    }

    bool limitReached() const
    {
        return (m_response.closeAfterBodyBytes && m_sent >= *m_response.closeAfterBodyBytes)
            || (m_cuts && m_cuts->load() != m_cutsAtStart);
    }

    // False when the server stops during the pause.
    bool stallIfDue()
    {
        if (!m_stallPending || m_sent < *m_response.stallAfterBodyBytes)
            return true;
        m_stallPending = false;
        return flush() && m_channel.sleepFor(m_response.stallFor);
    }

    bool write(std::string_view data)
    {
        if (m_pending.size() + data.size() <= kWriteBatch) {
            m_pending.append(data);
            return true;
        }
        if (!flush())
            return false;
        if (data.size() >= kWriteBatch)
            return m_channel.sendAll(data);
        m_pending.append(data);
        return true;
    }

    bool flush()
    {
        const bool sent = m_channel.sendAll(m_pending);
        m_pending.clear();
        return sent;
    }

    Channel& m_channel;
    const ScriptedResponse& m_response;
    std::atomic<std::size_t>& m_bodyBytes;
    const std::atomic<unsigned>* m_cuts;
    unsigned m_cutsAtStart;
    std::string m_pending;
    std::size_t m_sent = 0;
    bool m_stallPending;
    Clock::time_point m_nextOwn {};
};

} // namespace loopback
