#include "resolve/LinkResolver.h"

#include "resolve/ParseFile.h"
#include "tests/resolve/FixturePage.h"
#include "tests/resolve/ServicePages.h"
#include "tests/support/Compressed.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/RawListener.h"
#include "tests/support/TestFiles.h"
#include "transfer/Download.h"

#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The path under which the loopback server serves a service's page: the service's
// address without its scheme, so that the served address still carries the match text.
std::string servedTarget(const std::string& address)
{
    return address.substr(address.find("://") + 2);
}

class LinkResolverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_download.setTimeouts(2s, 5s);
    }

    // Serves body at the target and gives the served address.
    std::string serve(const std::string& target, std::string body)
    {
        m_server.route("GET", target, ScriptedResponse::ok(std::move(body)));
        return m_server.url(target);
    }

    void writeParseFile(const std::string& bytes, bool readOnly)
    {
        ASSERT_TRUE(writeFile(m_parsePath, bytes));
        if (readOnly)
            fs::permissions(m_parsePath, fs::perms::owner_read | fs::perms::group_read);
    }

    std::string parseFileBytes() const { return ParseFile(m_parsePath).read(); }

    QTemporaryDir m_dir;
    const std::string m_parsePath = m_dir.filePath(QStringLiteral("Parse.qpx")).toStdString();
    LoopbackServer m_server;
    LinkResolver m_resolver { std::make_shared<TransferSetup>(), m_parsePath };
    // The resolver's own page fetcher, whose events tell how a fetch goes.
    Download& m_download = m_resolver.pageFetcher();
};

// --- Every service, fetched for real and read back from the ParseFile. ---

class ServiceEndToEndTest : public LinkResolverTest, public ::testing::WithParamInterface<ServicePage> { };

TEST_P(ServiceEndToEndTest, ResolvesTheServedPage)
{
    const ServicePage& service = GetParam();
    const std::string target = servedTarget(service.address);
    std::string address = m_server.url(target);
    ASSERT_EQ(GetSiteId(address), service.site);

    std::string page = fixturePage(service.fixture);
    // A page that names its own address names the one it is served at.
    if (const auto at = page.find(service.address); at != std::string::npos)
        page.replace(at, std::string_view(service.address).size(), address);
    serve(target, page);

    EXPECT_EQ(m_resolver.GetDownloadLink(address), service.expected);
    EXPECT_EQ(m_resolver.sPageResult(), "1");
    EXPECT_FALSE(m_resolver.bFetchingPage());
    EXPECT_EQ(parseFileBytes(), page);
}

INSTANTIATE_TEST_SUITE_P(Services, ServiceEndToEndTest, ::testing::ValuesIn(ServicePages),
    [](const auto& testInfo) { return servicePageName(testInfo.param); });

// --- What the driver itself decides. ---

TEST_F(LinkResolverTest, UnsupportedAddressLeavesEverythingAlone)
{
    writeParseFile("the page fetched last", true);
    std::string address = serve("/www.example.com/video/1", fixturePage("youtube.html"));

    EXPECT_EQ(m_resolver.GetDownloadLink(address), "-1");
    EXPECT_EQ(parseFileBytes(), "the page fetched last");
    EXPECT_TRUE(m_server.requests().empty());
}

// The old page goes first, read-only or not, so nothing of it can be read as the new one.
TEST_F(LinkResolverTest, RefusedConnectionGivesMinusTwoAndNoParseFile)
{
    writeParseFile(fixturePage("youtube.html"), true);
    std::string address = "http://127.0.0.1:" + std::to_string(closedPort()) + "/www.youtube.com/watch?v=x";

    EXPECT_EQ(m_resolver.GetDownloadLink(address), "-2");
    EXPECT_EQ(m_resolver.sPageResult(), "Could not find URL");
    EXPECT_FALSE(m_resolver.bFetchingPage());
    EXPECT_FALSE(fs::exists(m_parsePath));
}

// A longer old page would otherwise leave its tail, marker and all, behind the new one.
TEST_F(LinkResolverTest, OldPageLeavesNothingBehind)
{
    writeParseFile(std::string(200, ' ') + "{*url* : *http://video.ifilm.com/old.flv*,", true);
    std::string address = serve("/www.ifilm.com/video/1", "<html>no video</html>");

    EXPECT_EQ(m_resolver.GetDownloadLink(address), "0");
    EXPECT_EQ(parseFileBytes(), "<html>no video</html>");
}

TEST_F(LinkResolverTest, PageWithoutTheMarkerGivesZero)
{
    std::string address = serve("/www.ifilm.com/video/1", "<html><body>No video here</body></html>");
    EXPECT_EQ(m_resolver.GetDownloadLink(address), "0");
}

// Some recipes run on without their marker; what they find is passed on as it is.
TEST_F(LinkResolverTest, RunOnTextIsPassedOnUnchanged)
{
    std::string address = serve("/www.youtube.com/watch?v=x", "<html lang=\"en\"><body></body></html>");
    EXPECT_EQ(m_resolver.GetDownloadLink(address), "lang=\"en");
}

// An empty page is a ParseFile that cannot be read, even for the link built from the address alone.
TEST_F(LinkResolverTest, EmptyPageGivesZero)
{
    std::string address = serve("/vids.myspace.com/index.cfm?videoid=1234567890", "");
    EXPECT_EQ(m_resolver.GetDownloadLink(address), "0");
}

// An error page is no video page, even when it holds what looks like one.
TEST_F(LinkResolverTest, AnAnswerOutsideTwoHundredIsAFailedFetch)
{
    const std::string target = "/www.youtube.com/watch?v=x";
    std::string address = m_server.url(target);
    ScriptedResponse unfollowed = ScriptedResponse::status("HTTP/1.1 302 Found", fixturePage("youtube.html"));
    struct Case {
        ScriptedResponse answer;
        std::string reason;
    } cases[] = {
        { ScriptedResponse::status("HTTP/1.1 404 Not Found", fixturePage("youtube.html")),
            "The page could not be fetched: the server answered with status 404" },
        { ScriptedResponse::status("HTTP/1.0 500 Oops", fixturePage("youtube.html")),
            "The page could not be fetched: the server answered with status 500" },
        { unfollowed, "The page could not be fetched: the server answered with status 302" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        m_server.route("GET", target, c.answer);
        EXPECT_EQ(m_resolver.GetDownloadLink(address), "-2");
        EXPECT_EQ(m_resolver.failureReason(), c.reason);
    }
    m_server.route(
        "GET", target, ScriptedResponse::status("HTTP/1.1 203 Elsewhere", fixturePage("youtube.html")));
    EXPECT_EQ(m_resolver.GetDownloadLink(address),
        "http://v1.lscache.youtube.com/videoplayback?id=0123abcd&itag=5");
    EXPECT_EQ(m_resolver.failureReason(), "");
}

// Pages often come compressed; the one asked for as such is read decoded.
TEST_F(LinkResolverTest, ACompressedPageIsReadDecoded)
{
    const std::string page = fixturePage("youtube.html");
    const std::string target = "/www.youtube.com/watch?v=x";
    for (const auto& [coding, bytes] :
        { std::pair { "gzip", gzipOf(page) }, std::pair { "deflate", zlibOf(page) } }) {
        SCOPED_TRACE(coding);
        m_server.route("GET", target,
            ScriptedResponse::status(
                "HTTP/1.1 200 OK", bytes, { std::string("Content-Encoding: ") + coding }));
        std::string address = m_server.url(target);
        EXPECT_EQ(m_resolver.GetDownloadLink(address),
            "http://v1.lscache.youtube.com/videoplayback?id=0123abcd&itag=5");
        EXPECT_EQ(parseFileBytes(), page);
        EXPECT_EQ(m_server.requests().back().header("Accept-Encoding"), "gzip, deflate");
    }
}

TEST_F(LinkResolverTest, FlagIsSetOnlyWhileThePageIsFetched)
{
    std::vector<bool> seen;
    QObject::connect(&m_download, &Download::DownloadProgress, &m_download,
        [&](qint64) { seen.push_back(m_resolver.bFetchingPage()); });
    std::string address = serve("/www.youtube.com/watch?v=x", fixturePage("youtube.html"));

    m_resolver.GetDownloadLink(address);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen, std::vector<bool>(seen.size(), true));
    EXPECT_FALSE(m_resolver.bFetchingPage());
}

// A handler that runs inside the fetch cannot start a second one: it would delete the page being
// written, repoint the component and end the first fetch's flag.
TEST_F(LinkResolverTest, NestedCallDuringTheFetchIsRefused)
{
    const std::string page = fixturePage("youtube.html");
    std::string address = serve("/www.youtube.com/watch?v=x", page);
    std::string other = serve("/www.ifilm.com/video/1", fixturePage("ifilm.html"));
    std::vector<std::string> nested;
    std::vector<bool> seen;
    QObject::connect(&m_download, &Download::DownloadProgress, &m_download, [&](qint64) {
        if (nested.empty())
            nested.push_back(m_resolver.GetDownloadLink(other));
        seen.push_back(m_resolver.bFetchingPage());
    });

    EXPECT_EQ(m_resolver.GetDownloadLink(address),
        "http://v1.lscache.youtube.com/videoplayback?id=0123abcd&itag=5");
    EXPECT_EQ(nested, std::vector<std::string> { "-2" });
    EXPECT_EQ(seen, std::vector<bool>(seen.size(), true));
    EXPECT_EQ(m_server.requestCount("GET"), 1u);
    EXPECT_EQ(parseFileBytes(), page);
}

// A cancelled fetch raises no outcome event, so the outcome of the fetch before must not linger.
TEST_F(LinkResolverTest, CancelledFetchGivesMinusTwo)
{
    std::string address = serve("/www.youtube.com/watch?v=x", fixturePage("youtube.html"));
    ASSERT_NE(m_resolver.GetDownloadLink(address), "-2");
    ASSERT_EQ(m_resolver.sPageResult(), "1");

    QObject::connect(
        &m_download, &Download::DownloadProgress, &m_download, [&](qint64) { m_download.CancelDownload(); });
    EXPECT_EQ(m_resolver.GetDownloadLink(address), "-2");
    EXPECT_EQ(m_resolver.sPageResult(), "");
    EXPECT_EQ(m_resolver.failureReason(), "The page fetch was cancelled");
    EXPECT_FALSE(m_resolver.bFetchingPage());
}

TEST_F(LinkResolverTest, ParseFileThatCannotBeDeletedIsAnError)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("Parse.qpx")));
    std::string address = serve("/www.youtube.com/watch?v=x", fixturePage("youtube.html"));

    EXPECT_THROW(m_resolver.GetDownloadLink(address), ParseFileError);
    EXPECT_FALSE(m_resolver.bFetchingPage());
    EXPECT_EQ(m_server.requestCount("GET"), 0u);
}

TEST_F(LinkResolverTest, ParseFileThatCannotBeWrittenIsAnError)
{
    LinkResolver resolver(
        std::make_shared<TransferSetup>(), m_dir.filePath(QStringLiteral("missing/Parse.qpx")).toStdString());
    std::string address = serve("/www.youtube.com/watch?v=x", fixturePage("youtube.html"));

    EXPECT_THROW(resolver.GetDownloadLink(address), DownloadFailure);
    EXPECT_FALSE(resolver.bFetchingPage());
}

// The outcome is the page fetch's: a video transferred beside it by another component of the same
// setup leaves it alone.
TEST_F(LinkResolverTest, RecordsTheOutcomeOfItsPageFetchesOnly)
{
    std::string address = serve("/www.youtube.com/watch?v=x", fixturePage("youtube.html"));
    ASSERT_NE(m_resolver.GetDownloadLink(address), "-2");
    ASSERT_EQ(m_resolver.sPageResult(), "1");

    Download video(m_download.setup());
    const std::string missing = "http://127.0.0.1:" + std::to_string(closedPort()) + "/media/video.flv";
    const TransferResult result = video.StartDownload(
        TransferRequest::of(missing, m_dir.filePath(QStringLiteral("video.flv")).toStdString()));
    EXPECT_EQ(result.error, "Could not find URL");
    EXPECT_EQ(m_resolver.sPageResult(), "1");

    // The page fetch says what happened beyond the component's text.
    std::string page = "http://127.0.0.1:" + std::to_string(closedPort()) + "/www.youtube.com/watch?v=x";
    EXPECT_EQ(m_resolver.GetDownloadLink(page), "-2");
    EXPECT_EQ(m_resolver.sPageResult(), "Could not find URL");
    EXPECT_EQ(m_resolver.failureReason(),
        "The page could not be fetched: Could not find URL (the server refused the connection)");
    EXPECT_FALSE(m_resolver.bFetchingPage());
}

} // namespace
