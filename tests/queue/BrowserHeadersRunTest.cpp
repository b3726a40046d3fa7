// Items from the browser carry its cookies on their page, HEAD and video requests,
// also when the page is fetched ahead beside the transfer of the item before, and
// only they do; an item without them that the server refuses says how to get them.

#include "queue/ListStore.h"
#include "tests/queue/RunnerFixture.h"
#include "tests/support/TestFiles.h"
#include "tests/support/VideoPages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::Not;

namespace {

class BrowserHeadersRunTest : public RunnerFixture {
protected:
    // A PutFile page and its video, both answered 403 without the cookie.
    std::string gatedVideoPage(const std::string& name, std::size_t size)
    {
        ScriptedResponse page
            = ScriptedResponse::ok("<html><a href=\"" + m_server.url("/v/" + name) + "\">x</a></html>");
        page.requiredCookie = "session=s3cr3t";
        m_server.route("GET", "/www.putfile.com/" + name, page);
        ServedFile video;
        video.body = videoBytes(size);
        video.requiredCookie = "session=s3cr3t";
        m_server.serveFile("/v/" + name, video);
        return m_server.url("/www.putfile.com/" + name);
    }

    static RequestHeaders browserHeaders(const std::string& cookieValue)
    {
        RequestHeaders headers;
        headers.userAgent = "Browser/1.0";
        headers.referer = "http://127.0.0.1/";
        headers.cookies.push_back({ "127.0.0.1", "session", cookieValue, false });
        return headers;
    }

    // The requests for targets that begin with prefix, each as "METHOD cookie".
    std::vector<std::string> requestsFor(const std::string& name) const
    {
        std::vector<std::string> seen;
        for (const RecordedRequest& request : m_server.requests()) {
            if (request.target.find(name) != std::string::npos)
                seen.push_back(request.method + " " + request.header("Cookie"));
        }
        return seen;
    }
};

TEST_F(BrowserHeadersRunTest, OnlyTheBrowsersItemsCarryItsCookiesAndAGatedVideoComesWhole)
{
    // The first video pauses half way, so that the next item is prepared beside it.
    ScriptedResponse slow = ScriptedResponse::ok(videoBytes(100000), "video/x-flv");
    slow.stallAfterBodyBytes = 50000;
    slow.stallFor = 400ms;
    m_server.route("GET", "/v/first.flv", slow);
    m_commands.AddUrlToList(servePutFilePage(m_server, "first.flv", "/v/first.flv"));
    const std::string fromBrowser = gatedVideoPage("browser.flv", 30000);
    m_runner.requestHeaders().set(fromBrowser, browserHeaders("s3cr3t"));
    m_commands.AddUrlToList(fromBrowser);
    const std::string typed = gatedVideoPage("typed.flv", 3000);
    m_commands.AddUrlToList(typed);
    // From the browser before the program was started again: its cookies are gone.
    m_commands.AddUrlToList(gatedVideoPage("restored.flv", 3000));
    m_list.setFromBrowser(3);

    m_runner.ToggleDownloading();

    EXPECT_EQ(item(0).statusText(), "Complete");
    EXPECT_EQ(item(1).statusText(), "Complete");
    EXPECT_TRUE(readFile(folder() + QStringLiteral("/browser.flv")) == videoBytes(30000))
        << "the video came whole";
    EXPECT_THAT(requestsFor("browser.flv"),
        ::testing::ElementsAre("GET session=s3cr3t", "HEAD session=s3cr3t", "GET session=s3cr3t"))
        << "the page and HEAD asked ahead are used at the item's turn";
    EXPECT_THAT(requestsFor("first.flv"), Not(Contains(::testing::HasSubstr("session"))));
    EXPECT_EQ(item(2).statusText(), "ERROR");
    EXPECT_EQ(item(3).statusText(), "ERROR");
    EXPECT_THAT(requestsFor("typed.flv"), ::testing::Each(::testing::EndsWith(" ")));
    EXPECT_THAT(requestsFor("restored.flv"), ::testing::Each(::testing::EndsWith(" ")));
    // A typed address is told what the server said; the one from the browser how to mend it.
    ASSERT_EQ(m_screen.failures.size(), 2u);
    EXPECT_THAT(m_screen.failures[0], ::testing::HasSubstr("status 403"));
    EXPECT_EQ(m_screen.failures[1], ItemRequestHeaders::NeedsCookies);
}

TEST_F(BrowserHeadersRunTest, AnItemWhoseCookiesTheServerRefusesAllTheSameSaysWhatTheServerSaid)
{
    const std::string address = gatedVideoPage("stale.flv", 3000);
    m_runner.requestHeaders().set(address, browserHeaders("expired"));
    m_commands.AddUrlToList(address);

    m_runner.ToggleDownloading();

    EXPECT_EQ(item(0).statusText(), "ERROR");
    ASSERT_EQ(m_screen.failures.size(), 1u);
    EXPECT_THAT(m_screen.failures.front(), ::testing::HasSubstr("403"));
}

TEST_F(BrowserHeadersRunTest, AVideoRefusedAfterAnOpenPageAlsoAsksForTheBrowser)
{
    // The page is open to all, the video is not: the HEAD and the GET are refused.
    ServedFile video;
    video.body = videoBytes(2000);
    video.requiredCookie = "session=s3cr3t";
    m_server.serveFile("/v/members.flv", video);
    m_commands.AddUrlToList(servePutFilePage(m_server, "members.flv", "/v/members.flv"));
    m_list.setFromBrowser(0);

    m_runner.ToggleDownloading();

    EXPECT_EQ(item(0).statusText(), "ERROR");
    EXPECT_THAT(m_screen.failures, ::testing::ElementsAre(std::string(ItemRequestHeaders::NeedsCookies)));
}

TEST_F(BrowserHeadersRunTest, TheListsFileKeepsThatAnItemCameFromTheBrowserAndNothingOfWhatItSent)
{
    const std::string address = gatedVideoPage("kept.flv", 100);
    m_commands.AddUrlToList(address);
    m_list.setFromBrowser(0);
    m_runner.requestHeaders().set(address, browserHeaders("s3cr3t"));
    const QString folder = m_tmp.filePath(QStringLiteral("data"));
    ListStore store(m_list, folder);
    store.listChanged();
    ASSERT_TRUE(store.save());

    const std::optional<std::string> written = readFile(store.filePath());
    ASSERT_TRUE(written);
    EXPECT_THAT(*written, ::testing::HasSubstr(R"("fromBrowser":true)"));
    EXPECT_THAT(*written, Not(::testing::HasSubstr("s3cr3t")));
    EXPECT_THAT(*written, Not(::testing::HasSubstr("Browser/1.0")));
    DownloadList restored;
    ListStore again(restored, folder);
    EXPECT_EQ(again.restore(), "");
    ASSERT_EQ(restored.count(), 1);
    EXPECT_TRUE(restored.at(0).FromBrowser);
}

} // namespace
