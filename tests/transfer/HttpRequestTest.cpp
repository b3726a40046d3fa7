#include "transfer/http/HttpRequest.h"

#include "tests/support/LoopbackServer.h"
#include "tests/support/PatternBytes.h"
#include "tests/support/TestFiles.h"
#include "tests/transfer/DownloadEvents.h"
#include "transfer/Download.h"
#include "transfer/http/HttpConnectionPool.h"
#include "transfer/http/HttpSession.h"

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr std::size_t mebibyte = 1 << 20;
// What libcurl hands over in one call at most: the session's receive buffer.
constexpr std::size_t oneDelivery = 256 * 1024;

std::string bodyOf(std::size_t size)
{
    return patternBytes(size);
}

class HttpRequestTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(session); }

    std::shared_ptr<HttpConnectionPool> pool = HttpConnectionPool::create();
    // Declared after pool because its initializer uses it.
    std::unique_ptr<HttpSession> session = HttpSession::open(pool, "tarvik-test", 5s, 5s);
    LoopbackServer server;
};

// Reads as the transfer does, 2 KiB at a time, and never lets more than about
// 1 MiB pile up unread, however fast the server sends.
TEST_F(HttpRequestTest, UnreadBodyStaysNearOneMebibyteAndArrivesWholeInOrder)
{
    struct Case {
        const char* name;
        std::size_t size;
        bool chunked;
        bool closeDelimited;
        // Another request of the session drives the network every so many reads.
        int otherRequestEvery;
        // The reader is busy elsewhere after the head, while the socket fills up.
        bool busyFirst;
    } cases[] = {
        { "with a length", 16 * mebibyte, false, false, 0, false },
        { "chunked", 12 * mebibyte, true, false, 0, false },
        { "ended by the close", 8 * mebibyte, false, true, 0, false },
        { "exactly the limit", mebibyte, false, false, 0, false },
        { "one byte beyond the limit", mebibyte + 1, false, false, 0, false },
        { "a question between reads", 8 * mebibyte, false, false, 997, false },
        { "a full socket", 16 * mebibyte, false, false, 0, true },
        { "a full socket, chunked", 16 * mebibyte, true, false, 0, true },
    };
    server.route("HEAD", "/other", ScriptedResponse::ok("x"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string body = bodyOf(c.size);
        ScriptedResponse response = ScriptedResponse::ok(body, "video/mp4");
        if (c.chunked) {
            response.head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
            response.chunked = true;
            response.chunkSize = 64 * 1024;
        } else if (c.closeDelimited) {
            response.head = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
        }
        server.route("GET", "/video", response);

        HttpRequest request(*session);
        ASSERT_EQ(request.open(server.url("/video"), {}), HttpRequest::Outcome::Ok);
        if (c.busyFirst)
            std::this_thread::sleep_for(200ms);
        std::string received;
        received.reserve(c.size);
        std::size_t mostUnread = request.unreadBytes();
        int reads = 0;
        for (;;) {
            const HttpRequest::Read piece = request.read(2048, {});
            ASSERT_EQ(piece.outcome, HttpRequest::Outcome::Ok) << "after " << received.size() << " bytes";
            if (piece.data.empty())
                break;
            received.append(piece.data);
            mostUnread = std::max(mostUnread, request.unreadBytes());
            if (c.otherRequestEvery > 0 && ++reads % c.otherRequestEvery == 0) {
                HttpRequest other(*session);
                other.head(false, "127.0.0.1:" + std::to_string(server.port()), "/other", {});
                ASSERT_TRUE(other.headerBlock().has_value());
            }
        }

        EXPECT_TRUE(received == body) << "got " << received.size() << " bytes of " << body.size();
        EXPECT_LE(mostUnread, mebibyte + oneDelivery);
    }
}

// What a user types or a page holds is opened with the characters that may
// not stand in an address percent-encoded; what the Download was given stays.
TEST_F(HttpRequestTest, AddressesAreSentPercentEncoded)
{
    // A space becomes %20 and the bytes c3 a9 become %c3%a9, in lower case, while an existing %2B
    // must not turn into %252B. Blanks after the address are dropped, not encoded.
    struct Case {
        const char* name;
        std::string path;
        std::string after;
        std::string sent;
    } cases[] = {
        { "a space in the name", "/clip one.flv", "", "/clip%20one.flv" },
        { "a space in a folder", "/my videos/clip.flv", "", "/my%20videos/clip.flv" },
        { "a space in the query", "/get.php?title=my clip&id=7", "", "/get.php?title=my%20clip&id=7" },
        { "letters beyond ASCII", "/caf\xc3\xa9 cr\xc3\xa8me.flv", "", "/caf%c3%a9%20cr%c3%a8me.flv" },
        { "already encoded", "/clip%20one.flv?a=%2B", "", "/clip%20one.flv?a=%2B" },
        { "blanks after the address", "/clip.flv", " \r\n", "/clip.flv" },
        { "a fragment is not sent", "/clip.flv#part two", "", "/clip.flv" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Routed under the encoded target only, for the HEAD and the GET alike.
        server.route("*", c.sent, ScriptedResponse::ok("video bytes", "video/x-flv"));
        QTemporaryDir dir;
        Download download;
        const std::string typed = server.url(c.path) + c.after;
        download.setUrl(typed);
        download.RequestInformation();
        download.setLocalFile(dir.filePath(QStringLiteral("clip.flv")).toStdString());

        EXPECT_TRUE(download.StartDownload());

        const auto requests = server.requests();
        // The server lives through all the cases and its list keeps growing, so this case's HEAD
        // and GET are looked up from the end.
        ASSERT_GE(requests.size(), 2u);
        EXPECT_EQ(requests[requests.size() - 2].method, "HEAD");
        EXPECT_EQ(requests[requests.size() - 2].target, c.sent);
        EXPECT_EQ(requests.back().method, "GET");
        EXPECT_EQ(requests.back().target, c.sent);
        // "video bytes" has 11 characters.
        EXPECT_EQ(download.FileSize(), 11.0f) << "the HEAD's answer was read";
        EXPECT_EQ(readFile(dir.filePath(QStringLiteral("clip.flv"))), "video bytes");
        EXPECT_EQ(download.Url(), typed);
    }
}

// At the end of an address a line break is trimmed, as the test above shows; in the middle it
// makes open() fail.
TEST_F(HttpRequestTest, ControlCharactersInsideAnAddressAreRefused)
{
    // A line break inside an address could start a header of its own.
    const std::string insides[] = { "\n", "\r\n", "\t", "\x7f", std::string(1, '\0') };
    for (const std::string& inside : insides) {
        SCOPED_TRACE(testing::PrintToString(inside));
        HttpRequest request(*session);
        const std::string url = server.url("/clip") + inside + "X-Injected: 1/clip.flv";
        EXPECT_EQ(request.open(url, {}), HttpRequest::Outcome::Failed);
    }
    // Refusal has to come before anything is sent: the server saw no request at all.
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
