/*
 * Plays scripted HTTP answers over loopback sockets and records the requests that ask for them.
 * The constructor opens a listening socket and a wake pipe, then starts the accept thread, which
 * gives each connection its own thread running serve(). There a request is parsed and recorded,
 * lookUp() picks its answer, a cookie or Range check may replace that answer, and a ResponseWriter
 * plays it. Routes, files, turns and records are shared with the test under one mutex; the byte
 * and cut counters are atomics. The destructor wakes the threads through the pipe, joins them, and
 * closes the descriptors last.
 */
#include "tests/support/LoopbackServer.h"

#include "tests/support/LoopbackChannel.h"
#include "tests/support/ServedFileAnswer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <list>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

using loopback::Channel;
using loopback::Clock;
using loopback::ResponseWriter;

// Requests are small; a head beyond this is a client gone wrong, not a test.
constexpr std::size_t kMaxRequestHead = 1 << 20;

// Call this directly after the failed call: errno is read here, and another library call in
// between could overwrite it.
[[noreturn]] void throwErrno(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Lengths must match too, so "Content" does not equal "Content-Length".
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

std::string_view trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    // Blank text has to leave here, since substr() with npos as its start would throw.
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Whether a comma-separated header value such as "keep-alive, Upgrade" names token.
bool hasToken(std::string_view list, std::string_view token)
{
    while (!list.empty()) {
        const auto comma = list.find(',');
        // Without a comma, substr(0, npos) takes the whole rest, so the last item is compared
        // before the loop ends.
        if (equalsIgnoringCase(trim(list.substr(0, comma)), token))
            return true;
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

// Calls each(name, value) for the header lines of a head, skipping its first line.
template <typename Each> void forEachHeaderLine(std::string_view head, Each each)
{
    auto lineEnd = head.find("\r\n");
    // Each pass drops the line before lineEnd and looks at the one after it. A head ending in CRLF
    // leaves an empty last line, which has no colon and is passed over; a head without any CRLF
    // yields nothing.
    while (lineEnd != std::string_view::npos) {
        head.remove_prefix(lineEnd + 2);
        lineEnd = head.find("\r\n");
        const auto line = head.substr(0, lineEnd);
        const auto colon = line.find(':');
        if (colon != std::string_view::npos)
            each(line.substr(0, colon), trim(line.substr(colon + 1)));
    }
}

// The strings in the result are copies, so the caller may erase the buffer behind head afterwards.
// A header line without a colon is dropped and does not fail the request.
std::optional<RecordedRequest> parseRequestHead(std::string_view head)
{
    RecordedRequest request;
    const auto line = head.substr(0, head.find("\r\n"));
    const auto firstSpace = line.find(' ');
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, giving the target two characters from 4 and
    // the version from 7. If no first space exists, npos + 1 wraps to 0 and the check below still
    // rejects the line.
    const auto secondSpace = line.find(' ', firstSpace + 1);
    if (firstSpace == std::string_view::npos || secondSpace == std::string_view::npos)
        return std::nullopt;
    request.method = line.substr(0, firstSpace);
    request.target = line.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    request.version = line.substr(secondSpace + 1);
    if (request.method.empty() || request.target.empty() || request.version.empty())
        return std::nullopt;
    forEachHeaderLine(head,
        [&](std::string_view name, std::string_view value) { request.headers.emplace_back(name, value); });
    return request;
}

// "close" wins over everything else. Without it, HTTP/1.1 stays open by default, while any other
// version has to ask with "keep-alive".
bool clientWantsClose(const RecordedRequest& request)
{
    const auto connection = request.header("Connection");
    if (hasToken(connection, "close"))
        return true;
    return request.version != "HTTP/1.1" && !hasToken(connection, "keep-alive");
}

// What the scripted head itself says about the connection's framing.
struct HeadFraming {
    bool hasContentLength = false;
    bool saysClose = false;
};

// Only the presence of a length is noted; its value is not compared with the body, so a script may
// state a wrong one.
HeadFraming inspectHead(std::string_view head)
{
    HeadFraming framing;
    forEachHeaderLine(head, [&](std::string_view name, std::string_view value) {
        if (equalsIgnoringCase(name, "Content-Length"))
            framing.hasContentLength = true;
        else if (equalsIgnoringCase(name, "Connection") && hasToken(value, "close"))
            framing.saysClose = true;
    });
    return framing;
}

// Both ends are inclusive: the span holds last - first + 1 bytes.
struct ByteSpan {
    std::size_t first = 0;
    std::size_t last = 0;
};

// "bytes=A-B" or "bytes=A-"; nullopt for anything else (several ranges, a suffix range).
std::optional<ByteSpan> parseRange(std::string_view value, std::size_t size, bool& satisfiable)
{
    // Tells the two kinds of nullopt apart: still true means the header is to be ignored, false
    // means it was understood but cannot be met and calls for a 416.
    satisfiable = true;
    value = trim(value);
    if (!value.starts_with("bytes="))
        return std::nullopt;
    value.remove_prefix(6);
    const auto dash = value.find('-');
    if (dash == std::string_view::npos || dash == 0 || value.find(',') != std::string_view::npos)
        return std::nullopt;
    ByteSpan span;
    const auto firstText = value.substr(0, dash);
    // from_chars stops at the first character that is no digit, so a pointer short of the end
    // means text such as "12x".
    if (std::from_chars(firstText.data(), firstText.data() + firstText.size(), span.first).ptr
        != firstText.data() + firstText.size())
        return std::nullopt;
    const auto lastText = value.substr(dash + 1);
    // Default for "A-": up to the last byte. An empty body is kept from wrapping size - 1 around,
    // and the check on span.first below then turns it down.
    span.last = size == 0 ? 0 : size - 1;
    if (!lastText.empty()
        && std::from_chars(lastText.data(), lastText.data() + lastText.size(), span.last).ptr
            != lastText.data() + lastText.size())
        return std::nullopt;
    // With a body of 100 bytes, "bytes=100-" and "bytes=50-40" end here, while "bytes=90-200" goes
    // on and is cut to 90-99.
    if (span.first >= size || span.last < span.first) {
        satisfiable = false;
        return std::nullopt;
    }
    span.last = std::min(span.last, size - 1);
    return span;
}

// The answer to a Range request on a route that serves ranges: the scripted head's
// lines but its status line and length, with the part of the body asked for.
std::shared_ptr<ScriptedResponse> partialAnswer(const ScriptedResponse& whole, std::string_view range)
{
    bool satisfiable = true;
    const auto span = parseRange(range, whole.body.size(), satisfiable);
    // A null result makes serve() send the whole answer, as if no Range had been sent.
    if (!span && satisfiable)
        return nullptr;
    // Starting from a copy keeps the pace, delay and stall settings of the whole answer; what
    // follows changes only what a part needs.
    auto partial = std::make_shared<ScriptedResponse>(whole);
    // The new head states a Content-Length and loses any Transfer-Encoding line, so the body must
    // go out unchunked.
    partial->chunked = false;
    std::string lines;
    forEachHeaderLine(whole.head, [&](std::string_view name, std::string_view value) {
        if (!equalsIgnoringCase(name, "Content-Length") && !equalsIgnoringCase(name, "Transfer-Encoding"))
            lines += std::string(name) + ": " + std::string(value) + "\r\n";
    });
    if (!span) {
        partial->head = "HTTP/1.1 416 Range Not Satisfiable\r\n" + lines + "Content-Range: bytes */"
            + std::to_string(whole.body.size()) + "\r\nContent-Length: 0\r\n\r\n";
        partial->body.clear();
        return partial;
    }
    partial->body = whole.body.substr(span->first, span->last - span->first + 1);
    // A limit at or above the part's length does nothing: a part of 10 bytes with a limit of 10 is
    // sent without this reset.
    if (whole.rangeResetAfterBodyBytes && *whole.rangeResetAfterBodyBytes < partial->body.size()) {
        partial->closeAfterBodyBytes = whole.rangeResetAfterBodyBytes;
        partial->resetAtClose = true;
    }
    if (whole.rangeBodyBytes && *whole.rangeBodyBytes < partial->body.size())
        partial->body.resize(*whole.rangeBodyBytes);
    // Content-Range comes from the span and Content-Length from the body that is left.
    // "bytes=0-99" of 1000 bytes with rangeBodyBytes at 40 says "bytes 0-99/1000" and a length of
    // 40.
    partial->head = "HTTP/1.1 206 Partial Content\r\n" + lines + "Content-Range: bytes "
        + std::to_string(span->first) + "-" + std::to_string(span->last) + "/"
        + std::to_string(whole.body.size()) + "\r\nContent-Length: " + std::to_string(partial->body.size())
        + "\r\n\r\n";
    return partial;
}

// The static is built once, even when several connection threads get here together, and lives
// until the program ends, so serve() can hold a plain reference to it.
const ScriptedResponse& notFound()
{
    static const ScriptedResponse response
        = ScriptedResponse::status("HTTP/1.1 404 Not Found", "Not Found\n", { "Content-Type: text/plain" });
    return response;
}

} // namespace

ScriptedResponse ScriptedResponse::ok(std::string body, std::string_view contentType)
{
    ScriptedResponse response;
    // The size has to be read before the body is moved from below.
    response.head = "HTTP/1.1 200 OK\r\nContent-Type: " + std::string(contentType)
        + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    response.body = std::move(body);
    return response;
}

ScriptedResponse ScriptedResponse::redirect(std::string_view location, int code)
{
    ScriptedResponse response;
    // The zero length matters: serve() closes the connection after an answer that has neither a
    // length nor chunks.
    response.head = "HTTP/1.1 " + std::to_string(code) + " Found\r\nLocation: " + std::string(location)
        + "\r\nContent-Length: 0\r\n\r\n";
    return response;
}

ScriptedResponse ScriptedResponse::status(
    std::string_view statusLine, std::string body, const std::vector<std::string>& headerLines)
{
    ScriptedResponse response;
    response.head = std::string(statusLine) + "\r\n";
    for (const auto& line : headerLines)
        response.head += line + "\r\n";
    // Added to every head made here, so headerLines should not bring a Content-Length of their
    // own.
    response.head += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    response.body = std::move(body);
    return response;
}

// Hands out start times one behind the other. At 1000 bytes a second, two callers asking for 500
// bytes at the same moment get now and now + 0.5 s, and a third gets now + 1 s. The caller does
// the waiting, outside the lock.
std::chrono::steady_clock::time_point SharedRate::reserve(std::size_t count)
{
    std::lock_guard lock(m_mutex);
    const auto now = Clock::now();
    // Idle time is not saved up: after a pause the next bytes start from now and cannot go out in
    // a burst.
    if (m_next < now)
        m_next = now;
    const auto when = m_next;
    // The lower bound of 1 prevents a division by zero, so a rate of 0 acts as one byte a second.
    m_next += std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(double(count) / double(std::max<std::size_t>(m_bytesPerSecond, 1))));
    return when;
}

// An absent header and one with an empty value look the same to the caller.
std::string RecordedRequest::header(std::string_view name) const
{
    const auto found = std::ranges::find_if(
        headers, [&](const auto& header) { return equalsIgnoringCase(header.first, name); });
    return found == headers.end() ? std::string() : found->second;
}

bool RecordedRequest::hasCookie(std::string_view cookie) const
{
    // Kept in a local because the views below point into it.
    const std::string cookies = header("Cookie");
    std::string_view rest = cookies;
    while (!rest.empty()) {
        const auto end = rest.find(';');
        std::string_view pair = rest.substr(0, end);
        while (!pair.empty() && pair.front() == ' ')
            pair.remove_prefix(1);
        // The whole pair is compared, case included, so "id=1" is not found in "id=12".
        if (pair == cookie)
            return true;
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return false;
}

// The mutex guards routes, files, turns, requests, answering and peakBusy. The descriptors and the
// port are set before the accept thread starts and stay unchanged while threads run, so they are
// read without it.
struct LoopbackServer::Impl {
    struct Connection {
        std::thread thread;
        // Set as the last act of the thread, so joining a finished connection hardly waits.
        std::atomic<bool> finished { false };
    };

    // -1 stands for not opened; the constructor's cleanup relies on it.
    int listenFd = -1;
    // Written once when the server stops and never read, so that every poll
    // on it wakes from then on.
    int wakeRead = -1;
    int wakeWrite = -1;
    std::uint16_t port = 0;

    mutable std::mutex mutex;
    // Shared pointers let an answer that is still going out outlive the replacement of its route.
    std::map<std::pair<std::string, std::string>, std::shared_ptr<const ScriptedResponse>, std::less<>>
        routes;
    // Only ever grows, so a position in it keeps naming the same request.
    std::vector<RecordedRequest> requests;
    // Files by target, with the cuts not yet made.
    std::map<std::string, ServedFile, std::less<>> files;
    // Responses in turn by (method, target), and how many of each were given.
    std::map<std::pair<std::string, std::string>, std::pair<std::vector<ScriptedResponse>, std::size_t>,
        std::less<>>
        turns;
    std::atomic<std::size_t> bodyBytes { 0 };
    // The sockets of the connections answering a request now, and the most of them at once.
    std::set<int> answering;
    int peakBusy = 0;
    std::atomic<unsigned> cuts { 0 };

    // Touched only by the accept thread, and by the destructor once that has ended.
    std::list<std::unique_ptr<Connection>> connections;
    int accepted = 0;
    std::thread acceptThread;

    void listen();
    void acceptLoop();
    void reapFinished();
    void serve(int fd, int connection);
    // The response for a request, and whether its body is to be sent.
    std::pair<std::shared_ptr<const ScriptedResponse>, bool> lookUp(const RecordedRequest& request);
};

// Each descriptor goes into its member as soon as it exists, so that the constructor can close it
// if a later step throws.
void LoopbackServer::Impl::listen()
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        throwErrno("pipe2");
    wakeRead = pipeFds[0];
    wakeWrite = pipeFds[1];

    // Non-blocking, because a client may be gone between poll() and accept4(); a blocking accept
    // would then hang and miss the wake pipe.
    listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd < 0)
        throwErrno("socket");
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one, which getsockname() reads back below.
    address.sin_port = 0;
    if (::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throwErrno("bind");
    if (::listen(listenFd, SOMAXCONN) != 0)
        throwErrno("listen");
    socklen_t length = sizeof address;
    if (::getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throwErrno("getsockname");
    port = ntohs(address.sin_port);
}

void LoopbackServer::Impl::acceptLoop()
{
    for (;;) {
        pollfd fds[2] = { { listenFd, POLLIN, 0 }, { wakeRead, POLLIN, 0 } };
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        // The wake pipe is checked before accepting, so no connection is taken on once the server
        // is stopping.
        if (ready < 0 || fds[1].revents != 0)
            return;
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // Out of descriptors or the like: let the backlog wait instead of spinning on it.
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED) {
                // The pending connection would make the main poll return at once, so the pause is
                // spent on the wake pipe alone: 10 ms at most, and less if the server stops.
                pollfd wake { wakeRead, POLLIN, 0 };
                ::poll(&wake, 1, 10);
            }
            continue;
        }
        // Done at every new connection so that ended threads do not pile up; those left at the end
        // are joined by the destructor.
        reapFinished();
        auto connection = std::make_unique<Connection>();
        Connection* raw = connection.get();
        // The raw pointer stays valid because the Connection lives on the heap and moving its
        // unique_ptr does not move it. It is destroyed only after its thread has been joined.
        raw->thread = std::thread([this, fd, raw, number = ++accepted] {
            serve(fd, number);
            raw->finished = true;
        });
        connections.push_back(std::move(connection));
    }
}

void LoopbackServer::Impl::reapFinished()
{
    connections.remove_if([](const std::unique_ptr<Connection>& connection) {
        if (!connection->finished)
            return false;
        // Needed before the entry goes: destroying a std::thread that is still joinable ends the
        // program.
        connection->thread.join();
        return true;
    });
}

// The order decides who answers: a served file, then turns for the method, turns for "*", the
// method's own route, the "*" route, and for HEAD the GET route. The result stays valid after the
// lock is released.
std::pair<std::shared_ptr<const ScriptedResponse>, bool> LoopbackServer::Impl::lookUp(
    const RecordedRequest& request)
{
    const bool head = request.method == "HEAD";
    std::lock_guard lock(mutex);
    if (const auto file = files.find(request.target); file != files.end()) {
        auto answer = answerServedFile(file->second, request);
        // serve() checks cookies on the ScriptedResponse only, so the file's cookie is put on a
        // copy of the answer.
        if (!file->second.requiredCookie.empty()) {
            auto gated = std::make_shared<ScriptedResponse>(*answer);
            gated->requiredCookie = file->second.requiredCookie;
            answer = std::move(gated);
        }
        return { answer, !head };
    }
    for (const std::string& method : { request.method, std::string("*") }) {
        if (const auto turn = turns.find(std::pair(method, request.target)); turn != turns.end()) {
            auto& [responses, given] = turn->second;
            // Three responses are given as 0, 1, 2, 2, 2 and so on. routeInTurn() stores no empty
            // list, so size() - 1 cannot wrap.
            const auto& response = responses[std::min(given, responses.size() - 1)];
            // The turn is used up here, even if serve() then replaces the answer with a 403.
            ++given;
            // Copied, since routeInTurn() may replace the list while this answer is still being
            // sent.
            return { std::make_shared<const ScriptedResponse>(response), !head };
        }
    }
    if (const auto found = routes.find(std::pair(request.method, request.target)); found != routes.end())
        return { found->second, true };
    // Whatever answers a HEAD in place of its own route must leave the body out.
    if (const auto found = routes.find(std::pair(std::string("*"), request.target)); found != routes.end())
        return { found->second, !head };
    if (head) {
        if (const auto found = routes.find(std::pair(std::string("GET"), request.target));
            found != routes.end())
            return { found->second, false };
    }
    // A null response makes serve() use notFound().
    return { nullptr, !head };
}

// Each pass of the loop handles one request. The buffer outlives the pass, so bytes that arrived
// behind a request are the start of the next one.
void LoopbackServer::Impl::serve(int fd, int connection)
{
    Channel channel(fd, wakeRead);
    std::string buffer;
    for (;;) {
        std::size_t headEnd;
        while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
            if (buffer.size() > kMaxRequestHead || !channel.receive(buffer))
                return;
        }
        // headEnd + 2 keeps the CRLF of the last header line, while the erase below takes the
        // empty line away as well.
        auto request = parseRequestHead(std::string_view(buffer).substr(0, headEnd + 2));
        buffer.erase(0, headEnd + 4);
        if (!request) {
            channel.sendAll("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            channel.hangUp();
            return;
        }

        // A request body is read and thrown away.
        std::size_t bodyLeft = 0;
        const auto lengthText = request->header("Content-Length");
        // A missing Content-Length gives empty text, which leaves bodyLeft at 0 and skips the
        // reading.
        std::from_chars(lengthText.data(), lengthText.data() + lengthText.size(), bodyLeft);
        for (;;) {
            // With a length of 10 and 4 bytes buffered, 4 are dropped and 6 are awaited; if 8
            // arrive, the last 2 stay for the next request.
            const auto take = std::min(bodyLeft, buffer.size());
            buffer.erase(0, take);
            bodyLeft -= take;
            if (bodyLeft == 0)
                break;
            if (!channel.receive(buffer))
                return;
        }

        request->connection = connection;
        std::size_t answeredIndex = 0;
        {
            std::lock_guard lock(mutex);
            // Taken under the same lock as the push_back, so it is this request's position even
            // when other connections record theirs.
            answeredIndex = requests.size();
            requests.push_back(*request);
            // A connection that its client has closed carries nothing, though its answer may
            // still be going out until the server notices.
            const auto open = std::ranges::count_if(answering, [](int other) {
                // With a timeout of 0, poll() returns 0 only if the peer has not hung up and no
                // error is pending; those are the connections that count.
                pollfd hungUp { other, POLLRDHUP, 0 };
                return ::poll(&hungUp, 1, 0) == 0;
            });
            // This connection is not in the set yet, hence the 1 added.
            peakBusy = std::max(peakBusy, int(open) + 1);
            answering.insert(fd);
        }
        // Ends the answer on every way out of this pass, the returns included. Being declared
        // after channel, it is destroyed first, so the descriptor leaves the set while the channel
        // still exists.
        struct Answering {
            Impl& impl;
            int fd;
            std::size_t index;
            ~Answering()
            {
                std::lock_guard lock(impl.mutex);
                impl.answering.erase(fd);
                // Reached by index, not by reference, because another connection's push_back may
                // have moved the vector's storage.
                impl.requests[index].receivedWhenAnswered = impl.requests.size();
            }
        } inAnswer { *this, fd, answeredIndex };

        auto [routed, withBody] = lookUp(*request);
        // Checked before the Range, so a visitor without the cookie gets the 403 even for a range:
        // that response neither serves nor refuses ranges.
        if (routed && !routed->requiredCookie.empty() && !request->hasCookie(routed->requiredCookie))
            routed = std::make_shared<const ScriptedResponse>(
                ScriptedResponse::status("HTTP/1.1 403 Forbidden", "who are you?"));
        const std::string range = request->header("Range");
        if (routed && request->method == "GET" && !range.empty()) {
            std::shared_ptr<ScriptedResponse> ranged;
            // The refusal goes before servesRanges, so a route with both set never sends a part.
            if (!routed->rangeRefusal.empty()) {
                ranged = std::make_shared<ScriptedResponse>();
                ranged->head = routed->rangeRefusal;
            } else if (routed->servesRanges) {
                ranged = partialAnswer(*routed, range);
            }
            if (ranged) {
                // Added to what the answer already waits: a part with a delay of 100 ms and a
                // rangeDelay of 200 ms starts after 300 ms. A refusal starts from zero and waits
                // only the rangeDelay.
                ranged->delay += routed->rangeDelay;
                routed = std::move(ranged);
            }
        }
        // The reference stays good for the rest of the pass because routed keeps the object alive.
        const ScriptedResponse& response = routed ? *routed : notFound();
        bool keepOpen = ResponseWriter(channel, response, bodyBytes, &cuts).play(withBody);
        const auto framing = inspectHead(response.head);
        // Without a length or chunks the client knows the body's end only by the close.
        if (!framing.hasContentLength && !response.chunked)
            keepOpen = false;
        if (framing.saysClose || clientWantsClose(*request))
            keepOpen = false;
        if (!keepOpen) {
            if (response.resetAtClose && response.closeAfterBodyBytes)
                channel.resetOnClose();
            else
                channel.hangUp();
            return;
        }
    }
}

LoopbackServer::LoopbackServer()
    : m_impl(std::make_unique<Impl>())
{
    // A constructor that throws gets no destructor call, and Impl closes nothing itself, so
    // descriptors already opened are closed here.
    try {
        m_impl->listen();
    } catch (...) {
        for (int fd : { m_impl->listenFd, m_impl->wakeRead, m_impl->wakeWrite }) {
            if (fd >= 0)
                ::close(fd);
        }
        throw;
    }
    // Started last, once the sockets and the port are in place for the thread to read.
    m_impl->acceptThread = std::thread([impl = m_impl.get()] { impl->acceptLoop(); });
}

LoopbackServer::~LoopbackServer()
{
    const char wake = 1;
    // The byte is never read back, so one write wakes every thread that polls the pipe; only an
    // interrupted write is repeated.
    while (::write(m_impl->wakeWrite, &wake, 1) < 0 && errno == EINTR) { }
    // Joined first, because this thread alone adds to and removes from connections; after it the
    // list can be walked without a lock.
    m_impl->acceptThread.join();
    for (auto& connection : m_impl->connections)
        connection->thread.join();
    ::close(m_impl->listenFd);
    ::close(m_impl->wakeRead);
    ::close(m_impl->wakeWrite);
}

std::uint16_t LoopbackServer::port() const
{
    return m_impl->port;
}

// Nothing is put between port and target, so target has to bring its leading "/".
std::string LoopbackServer::url(std::string_view target) const
{
    return "http://127.0.0.1:" + std::to_string(m_impl->port) + std::string(target);
}

// An answer already picked from the earlier route goes on unchanged.
void LoopbackServer::route(std::string_view method, std::string_view target, ScriptedResponse response)
{
    auto shared = std::make_shared<const ScriptedResponse>(std::move(response));
    std::lock_guard lock(m_impl->mutex);
    m_impl->routes.insert_or_assign(std::pair(std::string(method), std::string(target)), std::move(shared));
}

void LoopbackServer::serveFile(std::string_view target, ServedFile file)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->files.insert_or_assign(std::string(target), std::move(file));
}

void LoopbackServer::stopServing(std::string_view target)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->files.erase(std::string(target));
}

void LoopbackServer::routeInTurn(
    std::string_view method, std::string_view target, std::vector<ScriptedResponse> responses)
{
    // An empty list leaves earlier turns in place and keeps lookUp() from indexing an empty
    // vector.
    if (responses.empty())
        return;
    std::lock_guard lock(m_impl->mutex);
    // Replacing the list also sets its count to 0, so the new responses start from the first.
    m_impl->turns.insert_or_assign(
        std::pair(std::string(method), std::string(target)), std::pair(std::move(responses), std::size_t(0)));
}

// Only raises a counter that each ResponseWriter was given a pointer to. The closing happens on
// the connection threads, so a connection may still be open when this returns.
void LoopbackServer::cutEveryConnection()
{
    ++m_impl->cuts;
}

std::size_t LoopbackServer::bodyBytesSent() const
{
    return m_impl->bodyBytes;
}

// A request joins the set before its answer is chosen, so one whose head has not gone out yet
// counts too.
int LoopbackServer::answersUnderWay() const
{
    std::lock_guard lock(m_impl->mutex);
    return int(m_impl->answering.size());
}

int LoopbackServer::peakBusyConnections() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->peakBusy;
}

std::size_t LoopbackServer::requestCount(std::string_view method) const
{
    const auto all = requests();
    return static_cast<std::size_t>(
        std::ranges::count_if(all, [&](const RecordedRequest& request) { return request.method == method; }));
}

// A copy taken under the lock: the caller can walk it freely, but requests and answers that finish
// later do not show in it.
std::vector<RecordedRequest> LoopbackServer::requests() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->requests;
}
