// Retry: a failed or cancelled item goes back to "Waiting" and the run takes
// it again, against the loopback server.

#include "queue/ItemStatus.h"
#include "tests/queue/RunnerFixture.h"
#include "tests/support/TestFiles.h"
#include "tests/support/VideoPages.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::StartsWith;

namespace {

// Works on the fixture's runner, commands and list. ToggleDownloading comes back only when its run
// is over, so a test can check the result on the next line, while a retry on an idle runner arms a
// timer whose run has to be waited for.
class RetryTest : public RunnerFixture {
protected:
    QString file(const std::string& name) const { return folder() + u'/' + QString::fromStdString(name); }
    // Runs what the timer started, as the window's event loop would.
    void runFromTimer()
    {
        // A retry that armed no timer would otherwise show only as a wait of ten seconds. A failed
        // assertion leaves this helper alone, and the calling test goes on to its own checks.
        ASSERT_TRUE(m_runner.tmrDownload().isActive());
        // The spy has to be there before the wait turns the event loop, since the run starts and
        // ends inside that wait.
        QSignalSpy ended(&m_runner, &QueueRunner::runEnded);
        ASSERT_TRUE(ended.wait(10000));
    }
};

// The status alone decides whether an item is retried; the name only decides whether it is kept or
// reset to be detected again. The same name "ERROR" is reset in a cancelled item and kept in one
// whose link is not supported.
TEST_F(RetryTest, OnlyFailedAndCancelledItemsGoBackToWaiting)
{
    struct Case {
        const char* fileName;
        const char* status;
        const char* fileNameAfter;
        const char* statusAfter;
    };
    const Case cases[] = {
        { "clip.flv", "ERROR", "clip.flv", "Waiting" },
        { "clip.flv", "Cancelled", "clip.flv", "Waiting" },
        // Names that the list put where no file was named are found again.
        { "Process failed.", "ERROR", "Waiting (Auto Detect)", "Waiting" },
        { "Un supported link", "ERROR", "Waiting (Auto Detect)", "Waiting" },
        { "ERROR", "Cancelled", "Waiting (Auto Detect)", "Waiting" },
        { "clip.flv", "Complete", "clip.flv", "Complete" },
        { "clip.flv", "45", "clip.flv", "45" },
        { "Waiting (Auto Detect)", "Waiting", "Waiting (Auto Detect)", "Waiting" },
        { "ERROR", "Link is not supported", "ERROR", "Link is not supported" },
    };
    std::vector<int> positions;
    for (const Case& c : cases) {
        // The count so far is both the position of the new item and what makes its address differ
        // from the others: 0 for the first row, 8 for the last.
        const std::string address = "http://www.putfile.com/v/" + std::to_string(positions.size());
        m_list.AddItem(address, c.fileName, c.status, "1.0 MB");
        positions.push_back(static_cast<int>(positions.size()));
    }
    // A position beyond the list is passed over.
    positions.push_back(99);

    // The first five rows are "ERROR" or "Cancelled"; the other four and position 99 are not
    // counted.
    EXPECT_EQ(m_commands.RetryItems(positions), 5);

    for (int position = 0; position < static_cast<int>(std::size(cases)); ++position) {
        SCOPED_TRACE(std::string(cases[position].fileName) + " / " + cases[position].status);
        EXPECT_EQ(item(position).FileName, cases[position].fileNameAfter);
        EXPECT_EQ(item(position).statusText(), cases[position].statusAfter);
        EXPECT_EQ(item(position).FileSize, "1.0 MB");
    }
}

TEST_F(RetryTest, RetryWhenIdleStartsARunThatTakesTheItem)
{
    // The first run meets this 404. The address gets its video only after the item has failed, so
    // the retry alone can complete it.
    m_server.route(
        "GET", "/v/late.flv", ScriptedResponse::status("HTTP/1.1 404 Not Found", "<h1>not yet</h1>"));
    m_commands.AddUrlToList(servePutFilePage(m_server, "late", "/v/late.flv"));
    m_runner.ToggleDownloading();
    ASSERT_EQ(item(0).statusText(), "ERROR");
    // Counted after the failed run, so that a higher number below can come only from the retry.
    const std::size_t refreshes = m_screen.refreshes.size();
    serveVideo(m_server, "/v/late.flv", "arrived");

    EXPECT_EQ(m_commands.RetryItems({ 0 }), 1);
    // Still "Waiting" here: the retry sets the item back and returns, and the run comes later from
    // the timer.
    EXPECT_EQ(item(0).statusText(), "Waiting");
    EXPECT_GT(m_screen.refreshes.size(), refreshes);
    runFromTimer();

    EXPECT_EQ(item(0).statusText(), "Complete");
    EXPECT_EQ(readFile(file("late.flv")), "arrived");
}

TEST_F(RetryTest, NothingToRetryStartsNothing)
{
    m_commands.AddUrlToList(serveVideoPage(m_server, "done.flv", "done"));
    m_runner.ToggleDownloading();
    ASSERT_EQ(item(0).statusText(), "Complete");

    EXPECT_EQ(m_commands.RetryFailed(), 0);
    EXPECT_FALSE(m_runner.tmrDownload().isActive());
}

// The item behind the walk is taken before the run ends, in the same run.
TEST_F(RetryTest, AnItemRetriedDuringARunIsTakenByThatRun)
{
    m_server.route("GET", "/v/first.flv", ScriptedResponse::status("HTTP/1.1 404 Not Found", "gone"));
    m_commands.AddUrlToList(servePutFilePage(m_server, "first", "/v/first.flv"));
    m_runner.ToggleDownloading();
    ASSERT_EQ(item(0).statusText(), "ERROR");
    m_commands.AddUrlToList(serveVideoPage(m_server, "second.flv", videoBytes(300000)));
    serveVideo(m_server, "/v/first.flv", "first");
    // The retried item shows numbers of its own later in the run, so the flag keeps the callback
    // to one retry.
    bool retried = false;
    m_screen.onStatus = [&](const std::string& status) {
        // A number is the progress of a transfer. The first item has already failed, so the first
        // number comes from the second item, when the walk is past position 0.
        if (!retried && ItemStatus(status).isNumber()) {
            retried = true;
            EXPECT_EQ(m_commands.RetryFailed(), 1);
        }
    };
    // Made after the failed run, so it counts only the run below; a second start would mean that
    // the retried item got a run of its own.
    QSignalSpy started(&m_runner, &QueueRunner::runStarted);

    m_runner.ToggleDownloading();

    EXPECT_TRUE(retried);
    EXPECT_EQ(started.size(), 1);
    EXPECT_EQ(item(0).statusText(), "Complete");
    EXPECT_EQ(item(1).statusText(), "Complete");
    EXPECT_EQ(readFile(file("first.flv")), "first");
    EXPECT_FALSE(m_runner.tmrDownload().isActive());
}

// A cancelled item keeps its part: the retry asks for the rest only.
TEST_F(RetryTest, ARetriedCancelledItemContinuesItsPart)
{
    ServedFile video;
    video.body = videoBytes(2 << 20);
    // The video is 2 MiB and the cancel comes past 1 MiB, so a real part is there to continue. The
    // macro ends the test if an assertion inside the helper fails.
    ASSERT_NO_FATAL_FAILURE(runAndCancelPast(video, 1 << 20));

    EXPECT_EQ(m_commands.RetryItems({ 0 }), 1);
    runFromTimer();

    EXPECT_EQ(item(0).statusText(), "Complete");
    EXPECT_TRUE(readFile(file("long.flv")) == video.body);
    // A range from byte 0 would bring the whole file again, so the start must be further on.
    EXPECT_THAT(m_server.requests().back().header("Range"),
        testing::AllOf(StartsWith("bytes="), testing::Not(StartsWith("bytes=0-"))));
    EXPECT_THAT(
        QDir(folder()).entryList(QDir::Files | QDir::Hidden), ElementsAre(QStringLiteral("long.flv")));
}

TEST_F(RetryTest, RetryFailedLeavesCancelledItemsForStart)
{
    m_list.AddItem("http://www.putfile.com/v/a", "a.flv", "ERROR", "????");
    m_list.AddItem("http://www.putfile.com/v/b", "b.flv", "Cancelled", "????");
    m_list.AddItem("http://www.putfile.com/v/c", "Process failed.", "ERROR", "????");
    m_connected = false;

    EXPECT_EQ(m_commands.RetryFailed(), 2);

    EXPECT_EQ(item(0).statusText(), "Waiting");
    EXPECT_EQ(item(1).statusText(), "Cancelled");
    EXPECT_EQ(item(2).statusText(), "Waiting");
    EXPECT_EQ(item(2).FileName, "Waiting (Auto Detect)");
    // Nothing here turns the event loop after the retry, so stopping the timer now keeps a run
    // from starting once the checks are done.
    m_runner.tmrDownload().stop();
}

TEST_F(RetryTest, TheVideoAddressFoundIsKnownAfterTheRun)
{
    const std::string page = servePutFilePage(m_server, "known", "/v/known.flv");
    serveVideo(m_server, "/v/known.flv", "known");
    m_commands.AddUrlToList(page);
    // Asked before the run as well, to show that the address below was learned by the run and not
    // when the page was listed.
    EXPECT_EQ(m_runner.videoAddress(page), "");

    m_runner.ToggleDownloading();

    EXPECT_EQ(m_runner.videoAddress(page), m_server.url("/v/known.flv"));
}

} // namespace
