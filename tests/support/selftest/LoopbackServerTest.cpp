/*
 * Checks, over real TCP connections on the loopback address, that LoopbackServer sends the bytes a
 * test scripted for it and records the requests it got. A test starts a server, gives it routes
 * where it needs them, connects a RawClient to the reported port and compares the raw answer with
 * the expected text. Most requests ask for a close, so that the end of the stream marks the end of
 * the answer; where the connection stays open, the client reads an exact count of bytes instead.
 * The recorded requests are looked at only after the answers have been read.
 */
#include "tests/support/LoopbackServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// A bare TCP client, so that every byte the server sends is seen as sent.
class RawClient {
public:
    // Connects at once and only notes the outcome, because a fatal gtest assertion cannot stand in
    // a constructor; a test asks connected() instead. The port comes in host byte order and is
    // converted here.
    explicit RawClient(std::uint16_t port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() { ::close(m_fd); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return m_connected; }

    // A fatal assertion here leaves only this method, not the calling test, which then goes on and
    // fails on what it reads.
    void send(std::string_view data)
    {
        while (!data.empty()) {
            // The kernel may take only part of a large request, hence the loop around this call.
            // MSG_NOSIGNAL turns a write to a connection the server has closed into an error
            // return, where SIGPIPE would end the whole test process.
            const auto sent = ::send(m_fd, data.data(), data.size(), MSG_NOSIGNAL);
            ASSERT_GT(sent, 0) << "send failed: " << errno;
            data.remove_prefix(std::size_t(sent));
        }
    }

    // Reads exactly count bytes, or what came before the end of the stream or a long silence.
    std::string read(std::size_t count)
    {
        std::string data;
        // Asks for no more than is still missing, so bytes of a following answer stay in the
        // socket for the next read. The 10 s apply to each wait anew, not to the whole read.
        while (data.size() < count && readSome(data, count - data.size(), 10s)) { }
        return data;
    }

    // Reads until the server closes; a long silence instead is a failure.
    std::string readToEnd()
    {
        std::string data;
        while (readSome(data, 64 * 1024, 10s)) { }
        // readSome() returns false both for the end of the stream and for a silence; only m_ended
        // tells them apart.
        if (!m_ended)
            ADD_FAILURE() << "the server kept the connection open";
        return data;
    }

    // Whether anything (data or the end of the stream) arrives within timeout.
    bool anythingWithin(std::chrono::milliseconds timeout)
    {
        pollfd fd { m_fd, POLLIN, 0 };
        // A close by the server also makes the socket readable, so it counts as an arrival. A
        // failing poll gives -1 and counts as nothing.
        return ::poll(&fd, 1, int(timeout.count())) > 0;
    }

private:
    // Appends one piece of at most most bytes to data. False means that nothing came in time or
    // that the stream ended; data is then unchanged.
    bool readSome(std::string& data, std::size_t most, std::chrono::milliseconds timeout)
    {
        if (!anythingWithin(timeout))
            return false;
        std::string chunk(std::min<std::size_t>(most, 64 * 1024), '\0');
        const auto got = ::recv(m_fd, chunk.data(), chunk.size(), 0);
        // Zero is an orderly close; a negative result, such as after a reset, is treated as the
        // end as well.
        if (got <= 0) {
            m_ended = true;
            return false;
        }
        data.append(chunk, 0, std::size_t(got));
        return true;
    }

    // Owned by this object and closed in the destructor, which is why copying is deleted: a copy
    // would close the same descriptor twice.
    int m_fd = -1;
    bool m_connected = false;
    // Set once recv reports the end or an error; a mere timeout leaves it false.
    bool m_ended = false;
};

// The alphabet over and over, so that a lost or misplaced piece shows in a comparison: index 27
// holds 'b'. A shift by a multiple of 26 would go unnoticed, except through the length.
std::string pattern(std::size_t size)
{
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = char('a' + i % 26);
    return text;
}

// Each line in extraHeaders must bring its own line end, since the blank line that closes the head
// is added directly after it.
std::string get(std::string_view target, std::string_view extraHeaders = "")
{
    return "GET " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + std::string(extraHeaders)
        + "\r\n";
}

} // namespace

TEST(LoopbackServer, SendsScriptedAnswersByteForByte)
{
    ScriptedResponse odd;
    // The lower-case name, the doubled spaces and the space before the line end would not survive
    // a server that parsed and rewrote the head.
    odd.head = "HTTP/1.0 299 Odd Reason Here\r\nx-lower:  two  spaces \r\nSet-Cookie: a=b\r\n\r\n";
    odd.body = "no length, so the close ends it";
    const char* const closing = "Connection: close\r\n";

    const struct {
        const char* name;
        ScriptedResponse response;
        const char* requestHeaders;
        std::string expected;
    } cases[] = {
        // Asked to keep the connection, yet without a length only the close can end the body.
        { "odd head without length", odd, "", odd.head + odd.body },
        { "ok", ScriptedResponse::ok("<p>hi</p>"), closing,
            "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 9\r\n\r\n<p>hi</p>" },
        { "ok with type", ScriptedResponse::ok("xy", "video/x-flv"), closing,
            "HTTP/1.1 200 OK\r\nContent-Type: video/x-flv\r\nContent-Length: 2\r\n\r\nxy" },
        { "redirect", ScriptedResponse::redirect("http://127.0.0.1:1/next?a=1"), closing,
            "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/next?a=1\r\nContent-Length: 0\r\n\r\n" },
        { "redirect 301", ScriptedResponse::redirect("/there", 301), closing,
            "HTTP/1.1 301 Found\r\nLocation: /there\r\nContent-Length: 0\r\n\r\n" },
        { "status", ScriptedResponse::status("HTTP/1.0 503 Busy", "later", { "Retry-After: 5", "X-A: b" }),
            closing, "HTTP/1.0 503 Busy\r\nRetry-After: 5\r\nX-A: b\r\nContent-Length: 5\r\n\r\nlater" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A fresh server for each case keeps routes and connections of one case out of the next.
        LoopbackServer server;
        server.route("GET", "/x", testCase.response);
        RawClient client(server.port());
        ASSERT_TRUE(client.connected());
        client.send(get("/x", testCase.requestHeaders));
        EXPECT_EQ(client.readToEnd(), testCase.expected);
    }
}

TEST(LoopbackServer, UnroutedRequestGets404WithMatchingLength)
{
    LoopbackServer server;
    server.route("GET", "/known", ScriptedResponse::ok("x"));
    RawClient client(server.port());
    // The query is part of what a route is matched against, so the route for /known does not
    // answer this target.
    client.send(get("/known?extra=1", "Connection: close\r\n"));
    const auto answer = client.readToEnd();

    ASSERT_TRUE(answer.starts_with("HTTP/1.1 404 Not Found\r\n")) << answer;
    const auto headEnd = answer.find("\r\n\r\n");
    ASSERT_NE(headEnd, std::string::npos);
    const auto body = answer.substr(headEnd + 4);
    EXPECT_FALSE(body.empty());
    // The announced length is compared with the bytes that really followed the head; the line ends
    // around it keep 12 from matching 120.
    EXPECT_NE(answer.find("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos)
        << answer;
}

TEST(LoopbackServer, HeadRequestGetsTheHeadOnly)
{
    const auto getRoute = ScriptedResponse::ok("0123456789");
    auto headRoute = ScriptedResponse::status("HTTP/1.1 200 From Head Route", "", { "X-Route: head" });
    const struct {
        const char* name;
        // Registered in this order. In the last case the GET route comes first and the HEAD
        // request must still get the HEAD route.
        std::vector<std::pair<std::string, ScriptedResponse>> routes;
        std::string expectedHead;
    } cases[] = {
        { "GET route", { { "GET", getRoute } }, getRoute.head },
        { "any-method route", { { "*", getRoute } }, getRoute.head },
        { "own HEAD route first", { { "GET", getRoute }, { "HEAD", headRoute } }, headRoute.head },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        LoopbackServer server;
        for (const auto& [method, response] : testCase.routes)
            server.route(method, "/f", response);
        RawClient client(server.port());
        // Both requests at once: a stray body after the HEAD answer would show before the GET answer.
        client.send("HEAD /f HTTP/1.1\r\nHost: h\r\n\r\n" + get("/f", "Connection: close\r\n"));
        // The HEAD answer keeps the length of the body it leaves out (Content-Length: 10 for the
        // GET route), and the GET answer must follow it without a byte between.
        EXPECT_EQ(client.readToEnd(), testCase.expectedHead + getRoute.head + getRoute.body);
    }
}

// Tests that give one target a new answer for each case on the same server depend on this
// replacement.
TEST(LoopbackServer, LaterRouteReplacesEarlier)
{
    LoopbackServer server;
    server.route("GET", "/r", ScriptedResponse::ok("first"));
    server.route("GET", "/r", ScriptedResponse::ok("second"));
    RawClient client(server.port());
    client.send(get("/r", "Connection: close\r\n"));
    EXPECT_EQ(client.readToEnd(), ScriptedResponse::ok("second").head + "second");
}

TEST(LoopbackServer, FramesChunkedBodies)
{
    // Chunk sizes are written in hexadecimal: 2500 bytes in chunks of 1000 give 3e8, 3e8 and 1f4
    // (500). When the body divides evenly, as 32 by 16 does, the closing zero chunk follows
    // straight after the last full one; an empty body is that zero chunk alone.
    const std::string body = pattern(2500);
    const struct {
        const char* name;
        std::string body;
        std::size_t chunkSize;
        std::string expectedBody;
    } cases[] = {
        { "uneven last chunk", body, 1000,
            "3e8\r\n" + body.substr(0, 1000) + "\r\n3e8\r\n" + body.substr(1000, 1000) + "\r\n1f4\r\n"
                + body.substr(2000) + "\r\n0\r\n\r\n" },
        { "exact multiple", body.substr(0, 32), 16,
            "10\r\n" + body.substr(0, 16) + "\r\n10\r\n" + body.substr(16, 16) + "\r\n0\r\n\r\n" },
        { "empty body", "", 16, "0\r\n\r\n" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        LoopbackServer server;
        ScriptedResponse response;
        response.head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
        response.body = testCase.body;
        response.chunked = true;
        response.chunkSize = testCase.chunkSize;
        server.route("GET", "/c", response);
        RawClient client(server.port());
        client.send(get("/c", "Connection: close\r\n"));
        EXPECT_EQ(client.readToEnd(), response.head + testCase.expectedBody);
    }
}

// closeAfterBodyBytes counts bytes of the body, not the chunk framing around them. With chunks of
// 64 and a close after 70, the first chunk goes out whole (hex 40), the second announces its full
// 36 bytes (hex 24), and only 6 of them follow. At 100 every body byte is sent with its line end,
// but the closing zero chunk is missing.
TEST(LoopbackServer, ClosesAfterTheScriptedNumberOfBodyBytes)
{
    const std::string body = pattern(100);
    const struct {
        const char* name;
        bool chunked;
        std::size_t closeAfter;
        std::string expectedBody;
    } cases[] = {
        { "plain, midway", false, 40, body.substr(0, 40) },
        { "plain, at once", false, 0, "" },
        { "plain, at the end", false, 100, body },
        { "chunked, inside the second chunk", true, 70,
            "40\r\n" + body.substr(0, 64) + "\r\n24\r\n" + body.substr(64, 6) },
        { "chunked, before the last chunk", true, 100,
            "40\r\n" + body.substr(0, 64) + "\r\n24\r\n" + body.substr(64) + "\r\n" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        LoopbackServer server;
        // The plain answer announces all 100 bytes in its Content-Length, so a close after 40
        // leaves the client with a body shorter than promised.
        ScriptedResponse response = testCase.chunked ? ScriptedResponse {} : ScriptedResponse::ok(body);
        if (testCase.chunked) {
            response.head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
            response.body = body;
            response.chunked = true;
            response.chunkSize = 64;
        }
        // Zero is a real setting here: the connection closes right after the head.
        response.closeAfterBodyBytes = testCase.closeAfter;
        server.route("GET", "/cut", response);
        RawClient client(server.port());
        // A keep-alive request: the close comes from the script alone.
        client.send(get("/cut"));
        EXPECT_EQ(client.readToEnd(), response.head + testCase.expectedBody);
    }
}

TEST(LoopbackServer, RecordsRequestsAndSkipsTheirBodies)
{
    LoopbackServer server;
    RawClient client(server.port());
    // The five body bytes are "GET /" on purpose. A server that did not skip them would read them
    // as the start of the next request and record the target wrongly.
    client.send("POST http://example.com/a?b=1&c=%20 HTTP/1.1\r\n"
                "Host: example.com\r\n"
                "X-Thing:   value with spaces  \r\n"
                "x-thing: second\r\n"
                "Content-Length: 5\r\n"
                "\r\n"
                "GET /"
                "GET /next HTTP/1.0\r\n\r\n");
    // Two 404 answers, then the close that an HTTP/1.0 request asks for.
    const auto answers = client.readToEnd();
    EXPECT_TRUE(answers.starts_with("HTTP/1.1 404"));
    // The search starts at 1 to pass over the first answer and find the second.
    EXPECT_NE(answers.find("HTTP/1.1 404", 1), std::string::npos);

    // No route exists on this server, so requests are recorded even when they are answered with
    // 404.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "http://example.com/a?b=1&c=%20");
    EXPECT_EQ(requests[0].version, "HTTP/1.1");
    const std::vector<std::pair<std::string, std::string>> headers { { "Host", "example.com" },
        { "X-Thing", "value with spaces" }, { "x-thing", "second" }, { "Content-Length", "5" } };
    // Order, spelling and repeated names are kept; only the blanks around a value are trimmed.
    EXPECT_EQ(requests[0].headers, headers);
    // The lookup ignores case and returns the first of the two matching headers; a header that is
    // absent gives an empty string.
    EXPECT_EQ(requests[0].header("X-THING"), "value with spaces");
    EXPECT_EQ(requests[0].header("Absent"), "");
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].target, "/next");
    EXPECT_EQ(requests[1].version, "HTTP/1.0");
    EXPECT_TRUE(requests[1].headers.empty());
}

TEST(LoopbackServer, KeepsConnectionsOpenUnlessAskedToClose)
{
    // HTTP/1.1 keeps a connection unless told to close it, HTTP/1.0 closes it unless told to keep
    // it; each version is tried with its default and with the header that reverses it.
    const struct {
        const char* version;
        const char* connectionHeader;
        bool staysOpen;
    } cases[] = {
        { "HTTP/1.1", "", true },
        { "HTTP/1.1", "Connection: close\r\n", false },
        { "HTTP/1.0", "", false },
        { "HTTP/1.0", "Connection: Keep-Alive\r\n", true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.version) + " " + testCase.connectionHeader);
        LoopbackServer server;
        const auto first = ScriptedResponse::ok("first");
        const auto second = ScriptedResponse::ok("second");
        server.route("GET", "/1", first);
        server.route("GET", "/2", second);
        RawClient client(server.port());
        const auto request = [&](std::string_view target) {
            return "GET " + std::string(target) + " " + testCase.version + "\r\n" + testCase.connectionHeader
                + "\r\n";
        };

        client.send(request("/1"));
        // Counted rather than read to the end, because in half of the cases no close will come.
        EXPECT_EQ(client.read(first.head.size() + first.body.size()), first.head + first.body);
        if (testCase.staysOpen) {
            client.send(request("/2"));
            EXPECT_EQ(client.read(second.head.size() + second.body.size()), second.head + second.body);
        } else {
            // An empty result proves two things: no stray byte followed the first answer, and the
            // server closed.
            EXPECT_EQ(client.readToEnd(), "");
            RawClient next(server.port());
            next.send(request("/2"));
            EXPECT_EQ(next.read(second.head.size() + second.body.size()), second.head + second.body);
        }
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 2u);
        // Connections are numbered from 1 in the order they were made, so a reused one shows as 1
        // again and a new one as 2.
        EXPECT_EQ(requests[0].connection, 1);
        EXPECT_EQ(requests[1].connection, testCase.staysOpen ? 1 : 2);
    }
}

TEST(LoopbackServer, ServesOtherConnectionsWhileOneStalls)
{
    LoopbackServer server;
    ScriptedResponse stalling = ScriptedResponse::ok(pattern(1000));
    stalling.stallAfterBodyBytes = 300;
    stalling.stallFor = 2s;
    server.route("GET", "/slow", stalling);
    server.route("GET", "/quick", ScriptedResponse::ok("quick"));

    RawClient slow(server.port());
    slow.send(get("/slow"));
    const auto beforeStall = stalling.head + stalling.body.substr(0, 300);
    // Reading the head and the first 300 bytes makes sure the pause has been reached before the
    // second client connects.
    ASSERT_EQ(slow.read(beforeStall.size()), beforeStall);

    RawClient quick(server.port());
    quick.send(get("/quick", "Connection: close\r\n"));
    EXPECT_EQ(quick.readToEnd(), ScriptedResponse::ok("quick").head + "quick");
    // Looks without waiting: nothing more may have come during the quick exchange, which must
    // therefore fit into the 2 s pause.
    EXPECT_FALSE(slow.anythingWithin(0ms)) << "the pause was not kept";

    // The remaining 700 of the 1000 bytes come after the pause; the read waits up to 10 s, well
    // beyond it.
    EXPECT_EQ(slow.read(700), stalling.body.substr(300));
}

TEST(LoopbackServer, StopsPromptlyWhileConnectionsWait)
{
    ScriptedResponse delayed = ScriptedResponse::ok("late");
    delayed.delay = 60s;
    ScriptedResponse stalled = ScriptedResponse::ok(pattern(100));
    stalled.stallAfterBodyBytes = 10;
    stalled.stallFor = 60s;
    // Far more than the socket buffers hold, for a client that never reads.
    const auto unread = ScriptedResponse::ok(std::string(64 << 20, 'x'));

    // Held by pointer so that its destruction can be timed while the clients below still have
    // their connections open.
    auto server = std::make_unique<LoopbackServer>();
    server->route("GET", "/delayed", delayed);
    server->route("GET", "/stalled", stalled);
    server->route("GET", "/unread", unread);
    // Connects but sends nothing, so the server is left waiting for a request.
    RawClient idle(server->port());
    RawClient delayedClient(server->port());
    delayedClient.send(get("/delayed"));
    RawClient stalledClient(server->port());
    stalledClient.send(get("/stalled"));
    // Waits for the bytes before the pause, so that the server is shown to have begun this answer
    // when it is stopped.
    ASSERT_FALSE(stalledClient.read(stalled.head.size() + 10).empty());
    RawClient unreadClient(server->port());
    unreadClient.send(get("/unread"));
    // The first bytes show that the server has started sending; they are left unread, so the 64
    // MiB cannot all go out.
    ASSERT_TRUE(unreadClient.anythingWithin(10s));

    const auto started = std::chrono::steady_clock::now();
    server.reset();
    // Half of the scripted 60 s, so a server that sat out a delay or a pause before stopping would
    // fail, while a slow machine still has room.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
}
