// The item that the run takes next is prepared while the current one transfers.

#include "tests/queue/RunnerFixture.h"
#include "tests/support/TestFiles.h"
#include "tests/support/VideoPages.h"

#include <QObject>
#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using ::testing::Contains;

namespace {

// The server's record of requests shows what was asked ahead and whether it was asked again; a
// second request for the same thing means that the prepared answer was thrown away.
class NextItemTest : public RunnerFixture {
protected:
    // Method and target must both match exactly, so the HEAD and the GET of one video are counted
    // apart.
    std::size_t count(const std::string& method, const std::string& target) const
    {
        const auto requests = m_server.requests();
        return std::size_t(std::count_if(requests.begin(), requests.end(),
            [&](const RecordedRequest& r) { return r.method == method && r.target == target; }));
    }

    // A video that pauses half way, long enough for the next items' pages and HEADs.
    void slowFirstVideo()
    {
        // Sends 50000 of 100000 bytes, so the status stands at 50 while the server is silent for
        // 400 ms.
        ScriptedResponse slow = ScriptedResponse::ok(videoBytes(100000), "video/x-flv");
        slow.stallAfterBodyBytes = 50000;
        slow.stallFor = 400ms;
        m_server.route("GET", "/v/first.flv", slow);
        m_commands.AddUrlToList(servePutFilePage(m_server, "first", "/v/first.flv"));
    }
};

} // namespace

TEST_F(NextItemTest, TheNextItemsPageAndHeadAreAskedDuringTheTransferAndUsedAtItsTurn)
{
    slowFirstVideo();
    const std::string second = serveVideoPage(m_server, "second.flv", videoBytes(3000));
    bool askedDuringFirst = false;
    QObject::connect(&m_download, &Download::DownloadComplete, &m_download, [&] {
        if (!m_resolver.bFetchingPage() && askedDuringFirst == false && count("GET", "/v/second.flv") == 0)
            askedDuringFirst
                = count("GET", "/www.putfile.com/second.flv") == 1 && count("HEAD", "/v/second.flv") == 1;
    });
    m_commands.AddUrlToList(second);

    m_runner.ToggleDownloading();

    EXPECT_TRUE(askedDuringFirst);
    EXPECT_EQ(item(1).statusText(), "Complete");
    EXPECT_EQ(readFile(folder() + QStringLiteral("/second.flv")), videoBytes(3000));
    EXPECT_EQ(count("GET", "/www.putfile.com/second.flv"), 1u) << "the page fetched ahead was used";
    EXPECT_EQ(count("HEAD", "/v/second.flv"), 1u);
    // Its turn still shows the states of preparing, briefly.
    const auto statuses = m_screen.statusesOf(1);
    EXPECT_THAT(statuses, Contains("Preparing (0%)"));
    EXPECT_THAT(statuses, Contains("Start Downloading..."));
    // The ParseFile is written when the item's turn comes: it holds the second page.
    EXPECT_THAT(readFile(m_tmp.filePath(QStringLiteral("Parse.qpx"))).value_or(""),
        ::testing::HasSubstr("/v/second.flv"));
}

TEST_F(NextItemTest, ARunThatMovesQuicklyPreparesSeveralItemsAheadAndUsesEach)
{
    // The first two items set a quick pace; while the slow one transfers, the three after
    // it are prepared at once.
    m_commands.AddUrlToList(serveVideoPage(m_server, "quick.flv", videoBytes(2000)));
    slowFirstVideo();
    const std::vector<std::string> later = { "c", "d", "e" };
    for (std::size_t i = 0; i < later.size(); ++i)
        m_commands.AddUrlToList(serveVideoPage(m_server, later[i] + ".flv", videoBytes(3000 + i)));

    m_runner.ToggleDownloading();

    const auto requests = m_server.requests();
    const auto at = [&](const std::string& method, const std::string& target) {
        return std::find_if(requests.begin(), requests.end(),
            [&](const RecordedRequest& r) { return r.method == method && r.target == target; });
    };
    const auto firstLaterVideo = at("GET", "/v/c.flv");
    ASSERT_NE(firstLaterVideo, requests.end());
    for (std::size_t i = 0; i < later.size(); ++i) {
        SCOPED_TRACE(later[i]);
        const std::string page = "/www.putfile.com/" + later[i] + ".flv";
        const std::string video = "/v/" + later[i] + ".flv";
        EXPECT_EQ(item(int(i) + 2).statusText(), "Complete");
        EXPECT_EQ(readFile(folder() + QString::fromStdString("/" + later[i] + ".flv")), videoBytes(3000 + i));
        EXPECT_EQ(count("GET", page), 1u) << "the page fetched ahead was used";
        EXPECT_EQ(count("HEAD", video), 1u) << "the HEAD asked ahead was used";
        EXPECT_LT(at("GET", page), firstLaterVideo) << "its page was asked during the slow transfer";
        EXPECT_LT(at("HEAD", video), firstLaterVideo) << "its HEAD followed the page at once";
        const auto statuses = m_screen.statusesOf(int(i) + 2);
        EXPECT_THAT(statuses, Contains("Preparing (0%)"));
        EXPECT_THAT(statuses, Contains("Start Downloading..."));
    }
}

TEST_F(NextItemTest, AnItemWhoseAddressChangedIsPreparedAnew)
{
    slowFirstVideo();
    const std::string second = serveVideoPage(m_server, "second.flv", videoBytes(3000));
    const std::string third = serveVideoPage(m_server, "third.flv", videoBytes(4000));
    m_commands.AddUrlToList(second);
    bool changed = false;
    m_screen.onStatus = [&](const std::string& status) {
        // Once the first video is half in, the second item gets another address.
        if (!changed && status == "50") {
            changed = true;
            m_list.setAddress(1, third);
        }
    };

    m_runner.ToggleDownloading();

    EXPECT_TRUE(changed);
    EXPECT_EQ(item(1).statusText(), "Complete");
    EXPECT_EQ(readFile(folder() + QStringLiteral("/third.flv")), videoBytes(4000));
    EXPECT_FALSE(QFile::exists(folder() + QStringLiteral("/second.flv")));
    EXPECT_EQ(count("GET", "/v/second.flv"), 0u);
    EXPECT_EQ(count("GET", "/www.putfile.com/third.flv"), 1u);
}

TEST_F(NextItemTest, AHeadAnsweredComeBackLaterAheadIsAskedAgainAtItsTurn)
{
    slowFirstVideo();
    const std::string second = serveVideoPage(m_server, "second.flv", videoBytes(3000));
    ScriptedResponse later
        = ScriptedResponse::status("HTTP/1.1 503 Service Unavailable", {}, { "Retry-After: 0" });
    ScriptedResponse head = ScriptedResponse::ok(videoBytes(3000), "video/x-flv");
    head.body.clear();
    head.head = "HTTP/1.1 200 OK\r\nContent-Type: video/x-flv\r\nContent-Length: 3000\r\n\r\n";
    m_server.routeInTurn("HEAD", "/v/second.flv", { later, head });
    m_commands.AddUrlToList(second);

    m_runner.ToggleDownloading();

    EXPECT_EQ(item(1).statusText(), "Complete");
    EXPECT_EQ(item(1).FileSize, "2.9 KB");
    EXPECT_EQ(count("HEAD", "/v/second.flv"), 2u) << "the 503 ahead, then the answer at its turn";
    EXPECT_EQ(count("GET", "/www.putfile.com/second.flv"), 1u) << "the page fetched ahead was still used";
}
