// What an item from the browser carries on its requests: the browser's agent, the page as
// Referer and the cookies, each cookie to its own host alone, on the HEAD and the GET of
// a transfer, and nothing once the item's headers are taken away.

#include "transfer/http/RequestHeaders.h"

#include "tests/support/LoopbackServer.h"
#include "tests/support/TestFiles.h"
#include "transfer/Download.h"

#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// Compared letter for letter with what an item without browser headers sends, so it must change
// together with the program's own agent.
const std::string programAgent = "Mozilla/4.0 (compatible; MSIE 5.0; Windows NT; DigExt)";

// Each test gets a server, a folder and a Download of its own, but all fetches within a test share
// that one Download. That is what lets a test show whether something of one transfer is left over
// in the next. The server's list of requests also grows from fetch to fetch.
class RequestHeadersTest : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so no fetch starts without a
    // folder to save into.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // headers: what the item's requests carry; none when null.
    bool fetch(const std::string& url, std::shared_ptr<const RequestHeaders> headers = {})
    {
        // Every fetch names the same target, so a test must read the saved file before it fetches
        // again.
        TransferRequest request
            = TransferRequest::of(url, dir.filePath(QStringLiteral("video.mp4")).toStdString());
        request.headers = std::move(headers);
        // There is no separate request for information here: both the HEAD and the GET that the
        // tests find at the server come from this one call.
        return download.StartDownload(request).completed();
    }

    // The agent and the Referer are fixed, so tests using this differ in their cookies alone. The
    // result is shared as const, so nobody holding it can change the headers during a transfer.
    static std::shared_ptr<const RequestHeaders> browserHeaders(std::vector<RequestHeaders::Cookie> cookies)
    {
        RequestHeaders headers;
        headers.userAgent = "Browser/1.0 (X11; Linux x86_64)";
        headers.referer = "http://127.0.0.1/page";
        headers.cookies = std::move(cookies);
        return std::make_shared<const RequestHeaders>(std::move(headers));
    }

    LoopbackServer server;
    QTemporaryDir dir;
    Download download;
};

TEST_F(RequestHeadersTest, HeadAndGetOfAGatedVideoCarryTheBrowsersAgentRefererAndCookie)
{
    ServedFile video;
    video.body = "the video";
    // The server answers 403 when this cookie is missing, as the last fetch of the redirection
    // test shows, so the body arrives only if the cookie was sent.
    video.requiredCookie = "session=abc123";
    server.serveFile("/video.mp4", video);
    ASSERT_TRUE(
        fetch(server.url("/video.mp4"), browserHeaders({ { "127.0.0.1", "session", "abc123", false } })));

    EXPECT_EQ(download.statusCode(), 200);
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("video.mp4")).toStdString()), "the video");
    const auto requests = server.requests();
    // Stops the test before requests[0] is read from a list that may be empty.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "HEAD");
    for (const RecordedRequest& request : requests) {
        SCOPED_TRACE(request.method);
        EXPECT_EQ(request.header("User-Agent"), "Browser/1.0 (X11; Linux x86_64)");
        EXPECT_EQ(request.header("Referer"), "http://127.0.0.1/page");
        EXPECT_EQ(request.header("Cookie"), "session=abc123");
    }
}

TEST_F(RequestHeadersTest, ACookieIsNotSentToTheHostARedirectionLeadsTo)
{
    // The same server under another name is another host to a cookie.
    const std::string elsewhere = "http://localhost:" + std::to_string(server.port()) + "/video.mp4";
    server.route("GET", "/go", ScriptedResponse::redirect(elsewhere));
    server.route("GET", "/video.mp4", ScriptedResponse::ok("moved video", "video/mp4"));
    ASSERT_TRUE(fetch(server.url("/go"), browserHeaders({ { "127.0.0.1", "session", "abc123", false } })));

    std::vector<std::string> cookies;
    for (const RecordedRequest& request : server.requests()) {
        if (request.method == "GET")
            cookies.push_back(request.header("Host").substr(0, 9) + " " + request.header("Cookie"));
    }
    // The order is that of the redirection: first /go, then its target. The space left after
    // "localhost" means that its Cookie header was empty.
    EXPECT_THAT(cookies, ::testing::ElementsAre("127.0.0.1 session=abc123", "localhost "));
}

// A site that sees a visitor first sets a cookie and sends it back to the same address, as
// a browser follows; a client that drops the cookie goes round until its redirection limit.
TEST_F(RequestHeadersTest, ACookieSetOnARedirectionGoesWithItButNotToTheNextTransfer)
{
    // The answer holds for every method, so the HEAD is redirected as well. It leads to a path
    // that demands the very cookie set here, so the transfer succeeds only if the cookie is kept
    // from one hop to the next.
    server.route("*", "/go",
        ScriptedResponse::status(
            "HTTP/1.1 302 Found", {}, { "Set-Cookie: seen=1; Path=/", "Location: /video.mp4" }));
    ServedFile video;
    video.body = "the video";
    video.requiredCookie = "seen=1";
    server.serveFile("/video.mp4", video);

    ASSERT_TRUE(fetch(server.url("/go")));
    EXPECT_EQ(download.statusCode(), 200);
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("video.mp4")).toStdString()), "the video");
    // The cookie was the site's answer to that transfer, not to the program.
    fetch(server.url("/video.mp4"));
    // Same Download, same host and same path as the fetch that worked: the 403 shows that cookies
    // received in one transfer are forgotten before the next. The result of the fetch itself does
    // not matter here.
    EXPECT_EQ(download.statusCode(), 403);
}

// (A secure cookie is kept from plain http by libcurl's cookie engine, as by a browser, except
// on the loopback host, which counts as a secure place: that case cannot be shown here.)
TEST_F(RequestHeadersTest, CookiesGoOnlyWhereTheyBelong)
{
    // Each row is one cookie that must not be sent at all. The first two belong to other hosts.
    // The rest hold characters with a meaning of their own: a line end would start a new header, a
    // semicolon a second cookie, an equals sign would move the end of the name, and a tab
    // separates the fields of a cookie line in the Netscape format that libcurl reads.
    struct Case {
        const char* what;
        RequestHeaders::Cookie cookie;
    };
    const std::vector<Case> cases {
        { "another host's cookie", { "127.0.0.2", "other", "1", false } },
        { "a subdomain's cookie", { "sub.127.0.0.1", "other", "1", false } },
        { "a value with a line end", { "127.0.0.1", "bad", "1\r\nX-Injected: yes", false } },
        { "a value with a semicolon", { "127.0.0.1", "bad", "1; admin=1", false } },
        { "a name with an equals sign", { "127.0.0.1", "ba=d", "1", false } },
        { "a tab in the value", { "127.0.0.1", "bad", "1\tFALSE", false } },
    };
    server.route("GET", "/page", ScriptedResponse::ok("page"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The server still lists the requests of earlier rows; this marks where the present row's
        // begin.
        const std::size_t before = server.requests().size();
        // A cookie that may not be sent is left out, but the transfer goes on without it and must
        // succeed.
        ASSERT_TRUE(fetch(server.url("/page"), browserHeaders({ c.cookie })));
        const auto requests = server.requests();
        // Without a new request the loop below would check nothing and the row would pass.
        ASSERT_GT(requests.size(), before);
        for (std::size_t i = before; i < requests.size(); ++i) {
            // Empty means that the cookie is dropped whole: a value cut at its line end or
            // semicolon would still send "bad=1" and fail here.
            EXPECT_EQ(requests[i].header("Cookie"), "");
            EXPECT_EQ(requests[i].header("X-Injected"), "");
        }
    }
}

TEST_F(RequestHeadersTest, TheNextItemWithoutHeadersSendsTheProgramsOwnAndNoCookie)
{
    server.route("GET", "/page", ScriptedResponse::ok("page"));
    // This fetch gives the shared Download an agent, a Referer and a cookie, so that the next one
    // would show any of them left behind.
    ASSERT_TRUE(fetch(server.url("/page"), browserHeaders({ { "127.0.0.1", "session", "abc123", false } })));
    const std::size_t before = server.requests().size();

    ASSERT_TRUE(fetch(server.url("/page")));

    const auto requests = server.requests();
    ASSERT_GT(requests.size(), before);
    for (std::size_t i = before; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].header("User-Agent"), programAgent);
        EXPECT_EQ(requests[i].header("Referer"), "");
        EXPECT_EQ(requests[i].header("Cookie"), "");
    }
}

TEST_F(RequestHeadersTest, EachRequestCarriesOneAgentAndOneRefererTheBrowsersFirst)
{
    // The own texts go on the request itself, the browser's into its RequestHeaders, and the sent
    // ones are what the server must see. Agent and Referer are chosen separately: in "each on its
    // own" the agent is the program's, as the browser gave none, while the Referer is the
    // browser's.
    struct Case {
        const char* name;
        std::string ownAgent;
        std::string ownReferer;
        std::string browsersAgent;
        std::string browsersReferer;
        std::string sentAgent;
        std::string sentReferer;
    } cases[] = {
        { "the browser's go first", "Own/2", "http://127.0.0.1/found", "Browser/1.0", "http://127.0.0.1/page",
            "Browser/1.0", "http://127.0.0.1/page" },
        { "the program's own where the browser gave none", "Own/2", "http://127.0.0.1/found", "", "", "Own/2",
            "http://127.0.0.1/found" },
        { "each on its own", "Own/2", "", "", "http://127.0.0.1/page", "Own/2", "http://127.0.0.1/page" },
        { "a browser's text that breaks its line gives way", "Own/2", "http://127.0.0.1/found",
            "Browser/1.0\r\nX-Injected: 1", "http://127.0.0.1/page\nX-Injected: 1", "Own/2",
            "http://127.0.0.1/found" },
        { "an own text that breaks its line is not sent", "Own/2\r\nX-Injected: 1",
            "http://127.0.0.1/found\r\nX-Injected: 1", "", "", "", "" },
    };
    server.route("GET", "/page", ScriptedResponse::ok("page"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RequestHeaders headers;
        headers.userAgent = c.browsersAgent;
        headers.referer = c.browsersReferer;
        TransferRequest request = TransferRequest::of(
            server.url("/page"), dir.filePath(QStringLiteral("video.mp4")).toStdString());
        request.agent = c.ownAgent;
        request.referer = c.ownReferer;
        // The headers are set even when both of the browser's texts are empty, so it is the empty
        // text, not a null pointer, that must make the own one count.
        request.headers = std::make_shared<const RequestHeaders>(std::move(headers));
        const std::size_t before = server.requests().size();

        ASSERT_TRUE(download.StartDownload(request).completed());

        const auto requests = server.requests();
        ASSERT_GT(requests.size(), before);
        for (std::size_t i = before; i < requests.size(); ++i) {
            // In the last row nothing usable is left and the expected agent is empty: not even
            // programAgent takes its place.
            EXPECT_EQ(requests[i].header("User-Agent"), c.sentAgent);
            EXPECT_EQ(requests[i].header("Referer"), c.sentReferer);
            // A text with a line end is passed over whole; if it were sent as it is, the part
            // after the break would arrive as this header.
            EXPECT_EQ(requests[i].header("X-Injected"), "");
        }
    }
}

} // namespace
