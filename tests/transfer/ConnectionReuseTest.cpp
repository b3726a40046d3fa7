/*
 * Checks when Download keeps a connection open for its next request and when it has to open
 * another. The tests script answers on a LoopbackServer, run transfers, then read the server's
 * record of requests, whose connection numbers show what was reused. Some expect a single
 * connection over pages, questions and videos; others spoil, close or abandon a connection and
 * expect the next file to arrive whole all the same. File contents are compared too, because bytes
 * left over on a reused connection would show as a wrong file.
 */
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestFiles.h"
#include "tests/transfer/DownloadEvents.h"
#include "transfer/Download.h"

#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <set>

namespace {

// The seed shifts each byte, so two items' files of the same size differ everywhere and a mix-up
// shows. The i / 509 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, and byte
// 512 is 6656 + 1 modulo 256, which is 1.
std::string bodyOf(std::size_t size, char seed = 0)
{
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        body[i] = char((i * 13 + i / 509 + std::size_t(seed)) % 256);
    return body;
}

// A page in the simplest service's form, pointing at video.
std::string pageFor(const std::string& video)
{
    return "<html><body><a href=\"" + video + "\">watch</a></body></html>";
}

// Repeated numbers fall together in the set, so its size is the number of connections that carried
// requests. The tests compare it with { 1 }, the first connection; a reconnect would add a 2.
std::set<int> connectionsOf(const std::vector<RecordedRequest>& requests)
{
    std::set<int> connections;
    for (const RecordedRequest& request : requests)
        connections.insert(request.connection);
    return connections;
}

class ConnectionReuseTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    std::string localPath(const std::string& name) const
    {
        return dir.filePath(QString::fromStdString(name)).toStdString();
    }

    // What the queue runner does for one item: the page into a file, a question
    // about the video, then the video.
    void takeItem(const std::string& pageUrl, const std::string& videoUrl, const std::string& name)
    {
        download.setUrl(pageUrl);
        download.setLocalFile(localPath(name + ".html"));
        // An ASSERT in a helper leaves only the helper. The calling test goes on, so a failed page
        // also shows in the checks that follow there.
        ASSERT_TRUE(download.StartDownload()) << name << ": the page";
        download.setUrl(videoUrl);
        // Asked after the address has changed, so the HEAD is about the video and not the page.
        // The transfer below then sends its GET without a question of its own.
        download.RequestInformation();
        download.setLocalFile(localPath(name + ".flv"));
        ASSERT_TRUE(download.StartDownload()) << name << ": the video";
    }

    // Members are destroyed in reverse order: the recorder goes first, then the Download it
    // listens to, and the folder with the files last.
    QTemporaryDir dir;
    Download download;
    DownloadEvents events { download };
};

TEST_F(ConnectionReuseTest, EveryRequestOfEveryItemGoesOverOneConnection)
{
    LoopbackServer server;
    for (int i = 0; i < 5; ++i) {
        const std::string n = std::to_string(i);
        server.route("GET", "/page" + n, ScriptedResponse::ok(pageFor("/v/" + n + ".flv")));
        server.route("GET", "/v/" + n + ".flv", ScriptedResponse::ok(bodyOf(40000, char(i)), "video/x-flv"));
    }

    for (int i = 0; i < 5; ++i) {
        const std::string n = std::to_string(i);
        takeItem(server.url("/page" + n), server.url("/v/" + n + ".flv"), "item" + n);
        EXPECT_EQ(readFile(localPath("item" + n + ".flv")), bodyOf(40000, char(i)));
    }

    const auto requests = server.requests();
    // 1 + 5 × 3 = 16. Only the first StartDownload of a Download asks by itself; the later HEAD
    // requests come from takeItem.
    EXPECT_EQ(requests.size(), 16u) << "the first page's own question, then page, HEAD and GET of each item";
    EXPECT_EQ(connectionsOf(requests), std::set<int> { 1 });
}

// A server that offers ranges lets the file come over several connections; a small file
// stays on one, which must be left open for the next request, also when its head and
// body come in one piece (as from a far server).
TEST_F(ConnectionReuseTest, AFileWhoseServerOffersRangesLeavesItsConnectionForTheNextItem)
{
    LoopbackServer server;
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        const std::string body = bodyOf(3000, char(i));
        server.route("GET", "/page" + n, ScriptedResponse::ok(pageFor("/v/" + n + ".flv")));
        ScriptedResponse video;
        video.head
            = "HTTP/1.1 200 OK\r\nContent-Type: video/x-flv\r\nAccept-Ranges: bytes\r\nContent-Length: "
            + std::to_string(body.size()) + "\r\n\r\n";
        video.body = body;
        // The server really answers range requests, so a client that split this file would
        // succeed, and only the counts below would tell.
        video.servesRanges = true;
        server.route("GET", "/v/" + n + ".flv", video);
    }

    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        takeItem(server.url("/page" + n), server.url("/v/" + n + ".flv"), "item" + n);
        EXPECT_EQ(readFile(localPath("item" + n + ".flv")), bodyOf(3000, char(i)));
    }

    // Three pages and three videos with one GET each. A video fetched in pieces would raise the
    // count above 6.
    EXPECT_EQ(server.requestCount("GET"), 6u);
    EXPECT_EQ(connectionsOf(server.requests()), std::set<int> { 1 });
}

TEST_F(ConnectionReuseTest, EachServerKeepsItsOwnConnection)
{
    // Pages on one server, videos on another, as with a site and its file host.
    LoopbackServer site;
    // Each server numbers its own connections, so both sets below are { 1 } although two
    // connections are open at the same time.
    LoopbackServer files;
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        site.route("GET", "/page" + n, ScriptedResponse::ok(pageFor(files.url("/" + n + ".flv"))));
        files.route("GET", "/" + n + ".flv", ScriptedResponse::ok(bodyOf(5000, char(i)), "video/x-flv"));
    }

    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        takeItem(site.url("/page" + n), files.url("/" + n + ".flv"), "item" + n);
    }

    EXPECT_EQ(connectionsOf(site.requests()), std::set<int> { 1 });
    EXPECT_EQ(connectionsOf(files.requests()), std::set<int> { 1 });
    // One question for each video. The extra question before the first page goes to the other
    // server and is not counted here.
    EXPECT_EQ(files.requestCount("HEAD"), 3u);
    EXPECT_EQ(files.requestCount("GET"), 3u);
}

// The first answer leaves its connection unusable in a way the client may or
// may not see in time; the next request must still get its own answer whole.
TEST_F(ConnectionReuseTest, ASpoiledOrClosedConnectionIsNotTrustedWithTheNextRequest)
{
    // newConnection tells whether the request for the video must travel on another connection than
    // the first request did.
    struct Case {
        const char* name;
        ScriptedResponse first;
        bool newConnection;
    };
    ScriptedResponse saysClose = ScriptedResponse::ok("first");
    saysClose.head = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\n";
    ScriptedResponse hangsUp = ScriptedResponse::ok("first");
    // Five bytes are the whole body, so the answer itself is complete and its head gives no
    // warning; only the closed socket does.
    hangsUp.closeAfterBodyBytes = 5;
    ScriptedResponse sendsTooMuch = ScriptedResponse::ok("first");
    // The surplus has the form of a full answer with the body "fake". A client that kept the
    // connection could take it for the answer to the next request and store four wrong bytes as
    // the video.
    sendsTooMuch.body = "first" + std::string("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nfake");
    ScriptedResponse http10 = ScriptedResponse::ok("first");
    // In HTTP/1.0 a connection ends after its answer unless the head offers to keep it, so this
    // head needs no "Connection: close".
    http10.head = "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\n";
    const Case cases[] = {
        { "the answer says close", saysClose, true },
        { "the server hangs up after the answer", hangsUp, true },
        { "more bytes than announced", sendsTooMuch, true },
        { "an HTTP/1.0 answer without keep-alive", http10, true },
        { "a well-behaved answer", ScriptedResponse::ok("first"), false },
    };
    const std::string video = bodyOf(30000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A server for each case, so that the record starts empty and front() is the case's own
        // first request.
        LoopbackServer server;
        server.route("GET", "/first", c.first);
        server.route("GET", "/video", ScriptedResponse::ok(video, "video/mp4"));
        Download fresh;
        fresh.setUrl(server.url("/first"));
        fresh.setLocalFile(localPath("first"));
        fresh.RequestInformation();
        ASSERT_TRUE(fresh.StartDownload());
        // value_or turns a missing file into an empty text, so the check fails with a message
        // instead of reading an empty optional.
        EXPECT_EQ(readFile(localPath("first")).value_or("").substr(0, 5), "first");

        fresh.setUrl(server.url("/video"));
        fresh.setLocalFile(localPath("video"));
        EXPECT_TRUE(fresh.StartDownload());
        EXPECT_EQ(readFile(localPath("video")), video);
        const auto requests = server.requests();
        // The HEAD and GET for /first and the GET for /video make three. A repeated request is
        // allowed, so only a lower bound is set; it also makes front() and back() valid.
        ASSERT_GE(requests.size(), 3u);
        EXPECT_EQ(requests.back().target, "/video");
        // In the well-behaved case both sides are false: the video must stay on the first
        // connection. Without that case, a client that reconnects each time would pass too.
        EXPECT_EQ(requests.back().connection != requests.front().connection, c.newConnection);
    }
}

TEST_F(ConnectionReuseTest, AHeadAnsweredWithABodyDoesNotSpoilTheTransfer)
{
    // A broken server sends the whole file after the head of a HEAD answer;
    // those bytes wait on the connection that the transfer would reuse. When
    // they come late, the transfer has already sent its request on it.
    struct Case {
        const char* name;
        std::chrono::milliseconds bodyLate;
    } cases[] = {
        { "the body comes at once", std::chrono::milliseconds(0) },
        { "the body comes late", std::chrono::milliseconds(100) },
    };
    const std::string video = bodyOf(100000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server;
        ScriptedResponse head = ScriptedResponse::ok(video, "video/x-flv");
        // The pause comes after 0 bytes of the body, so the head goes out first and the unwanted
        // body follows bodyLate afterwards.
        head.stallAfterBodyBytes = 0;
        head.stallFor = c.bodyLate;
        server.route("HEAD", "/video", head);
        server.route("GET", "/video", ScriptedResponse::ok(video, "video/x-flv"));
        Download fresh;
        DownloadEvents seen(fresh);
        fresh.setUrl(server.url("/video"));
        fresh.RequestInformation();
        // The size must come from the head of the answer, whatever follows it. A float holds
        // 100000 exactly, so an exact comparison is right.
        EXPECT_EQ(fresh.FileSize(), 100000.0f);

        fresh.setLocalFile(localPath(c.name));
        EXPECT_TRUE(fresh.StartDownload());

        // Compared inside EXPECT_TRUE, so that a failure prints the short message and not 100000
        // bytes twice.
        EXPECT_TRUE(readFile(localPath(c.name)) == video) << "the file differs from what was sent";
        EXPECT_EQ(seen.lines().back(), "complete");
    }
}

TEST_F(ConnectionReuseTest, ACancelledTransferLeavesNoHalfReadConnectionBehind)
{
    LoopbackServer server;
    // 4194304 bytes, so that much of the body is still to come when the first progress event
    // cancels.
    const std::string large = bodyOf(4 << 20);
    server.route("GET", "/large", ScriptedResponse::ok(large, "video/mp4"));
    server.route("GET", "/small", ScriptedResponse::ok(bodyOf(3000), "video/mp4"));
    events.onProgress = [&](qint64) {
        // The callback stays in place for the second transfer, so it looks at the address; without
        // this check the small file would be cancelled as well.
        if (download.Url().ends_with("/large"))
            download.CancelDownload();
    };
    download.setUrl(server.url("/large"));
    download.setLocalFile(localPath("large"));
    EXPECT_FALSE(download.StartDownload());
    // Only the beginning is compared: how many bytes had arrived by the cancel depends on timing.
    ASSERT_TRUE(events.lines().back().starts_with("cancelled ")) << events.lines().back();

    download.setUrl(server.url("/small"));
    download.setLocalFile(localPath("small"));
    EXPECT_TRUE(download.StartDownload());

    EXPECT_EQ(readFile(localPath("small")), bodyOf(3000));
    const auto requests = server.requests();
    // The rest of the large body may still be on its way over the first connection, so the small
    // file has to come over another.
    EXPECT_NE(requests.back().connection, requests.front().connection);
}

} // namespace
