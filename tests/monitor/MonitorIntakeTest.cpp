/*
 * Hands clipboard texts to a MonitorIntake and follows them to the list, the address shown on the
 * screen, the download timer and the saved files. The fixture's tests share one list between the
 * intake's commands and the runner, so an item added by the one is downloaded by the other.
 * Outside a run, the intake only starts the timer, and the download begins when events are next
 * let through; checks on the waiting state therefore stand before the wait for runEnded. The last
 * test swaps the window's parts for plain lambdas and looks at the timer rule alone.
 */
#include "monitor/MonitorIntake.h"

#include "platform/MailboxReceiver.h"
#include "queue/ListStore.h"
#include "queue/QueueRunner.h"
#include "tests/queue/RunnerFixture.h"
#include "tests/support/TestFiles.h"
#include "tests/support/VideoPages.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace std::chrono_literals;
using platform::MailboxReceiver;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The intake over the window's real parts: the list, its commands and the runner
// against the loopback server; the screen records what the face would show.
class MonitorIntakeTest : public RunnerFixture {
protected:
    // The variable has to be set before listening starts, so that the mailbox is made in this
    // test's own folder and not in the user's session. The members, m_txtMonitor among them, are
    // already built when this body runs.
    MonitorIntakeTest()
    {
        m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        const QString runtime = m_tmp.filePath(QStringLiteral("runtime"));
        ::mkdir(QFile::encodeName(runtime).constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        EXPECT_EQ(m_txtMonitor.listenOnFreshHandle(), MailboxReceiver::ListenResult::Listening);
    }
    ~MonitorIntakeTest() override { qputenv("XDG_RUNTIME_DIR", m_oldRuntime); }

    // Being an optional, a result without a value just compares unequal to the expected text, and
    // the check fails without a throw.
    std::optional<std::string> video(const std::string& name) const
    {
        return readFile(folder() + QStringLiteral("/") + QString::fromStdString(name));
    }
    std::vector<std::string> addresses() const
    {
        std::vector<std::string> result;
        for (const DownloadItem& item : m_list.items())
            result.push_back(item.Video_URL);
        return result;
    }

    QByteArray m_oldRuntime;
    MailboxReceiver m_txtMonitor;
    // Declared after m_txtMonitor, which it is given, so it is built later and destroyed earlier.
    // windowOf() makes the port from the real commands and runner; only the screen is a recorder,
    // which keeps each variable as "name=value".
    MonitorIntake m_intake { m_txtMonitor,
        MonitorIntake::windowOf(
            m_commands, m_runner, [this](const std::string& name, const std::string& value) {
                m_screen.SetMovieVariable(name, value);
            }) };
};

TEST_F(MonitorIntakeTest, anAddressHandedInIsListedShownAndDownloadedSoonAfter)
{
    // The address is that of the page, as a user would copy it; the runner finds the video through
    // it.
    const std::string address = serveVideoPage(m_server, "first.flv", "first video");
    QSignalSpy ended(&m_runner, &QueueRunner::runEnded);

    m_intake.onText(QString::fromStdString(address));

    // Nothing has let events through since onText(), so these checks see the item listed and shown
    // but not yet started.
    EXPECT_THAT(addresses(), ElementsAre(address));
    EXPECT_EQ(m_list.at(0).statusText(), "Waiting");
    EXPECT_THAT(m_screen.variables, ElementsAre("_root.video_url=" + address));
    // The run starts from the timer, after the sender has been released.
    EXPECT_FALSE(m_runner.Downloading());
    EXPECT_TRUE(m_runner.tmrDownload().isActive());
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_EQ(m_list.at(0).statusText(), "Complete");
    EXPECT_EQ(video("first.flv"), "first video");
}

// At its first look the agent hands in whatever the clipboard holds, often an address the
// kept list already has: it is not listed again, and the run takes the kept item.
TEST_F(MonitorIntakeTest, anAddressHandedInThatTheKeptListHoldsIsNotListedAgain)
{
    const std::string address = serveVideoPage(m_server, "kept.flv", "kept video");
    const QString listFolder = m_tmp.filePath(QStringLiteral("list"));
    ASSERT_TRUE(QDir().mkpath(listFolder));
    // An item left at status 37 is restored as Cancelled, which the checks below make sure of. It
    // is thus still to be downloaded when the same address comes in.
    ASSERT_TRUE(writeFile(listFolder + QStringLiteral("/list.json"),
        R"({"format":"tarvik-download-list","version":1,"items":[{"url":")" + address
            + R"(","fileName":"kept.flv","status":"37","fileSize":"10 Bytes"}]})"));
    ListStore store(m_list, listFolder);
    ASSERT_EQ(store.restore(), "");
    ASSERT_THAT(addresses(), ElementsAre(address));
    ASSERT_EQ(m_list.at(0).statusText(), "Cancelled");
    QSignalSpy ended(&m_runner, &QueueRunner::runEnded);

    m_intake.onText(QString::fromStdString(address));

    // Checked once before the run and once after it, as neither the intake nor the runner may add
    // a second entry.
    EXPECT_THAT(addresses(), ElementsAre(address));
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_THAT(addresses(), ElementsAre(address));
    EXPECT_EQ(m_list.at(0).statusText(), "Complete");
    EXPECT_EQ(video("kept.flv"), "kept video");
}

TEST_F(MonitorIntakeTest, theClearedMailboxAddsNothing)
{
    // An empty text must leave no trace anywhere: no item, no change on the screen and no timer
    // started.
    m_intake.onText(QString());
    EXPECT_THAT(addresses(), IsEmpty());
    EXPECT_THAT(m_screen.variables, IsEmpty());
    EXPECT_THAT(m_screen.refreshes, IsEmpty());
    EXPECT_FALSE(m_runner.tmrDownload().isActive());
}

TEST_F(MonitorIntakeTest, anAddressHandedInDuringARunWaitsItsTurn)
{
    // Large enough for the status to show progress while the first file is loading, which is the
    // moment the second address is handed in.
    const std::string first = serveVideoPage(m_server, "first.flv", videoBytes(300000));
    const std::string second = serveVideoPage(m_server, "second.flv", "second video");
    m_commands.AddUrlToList(first);
    QSignalSpy ended(&m_runner, &QueueRunner::runEnded);
    bool handedIn = false;
    // Called from inside the run, for one status after another. A status that begins with a digit
    // is progress, and handedIn lets only the first such one through. The cast is there because
    // isdigit is undefined for negative char values.
    m_screen.onStatus = [&](const std::string& status) {
        if (!handedIn && !status.empty() && std::isdigit(static_cast<unsigned char>(status[0]))) {
            handedIn = true;
            m_intake.onText(QString::fromStdString(second));
            // The run goes on; no second one is asked for.
            EXPECT_FALSE(m_runner.tmrDownload().isActive());
        }
    };

    // Does not return until the run is over, so the results are checked right after it without a
    // wait.
    m_runner.ToggleDownloading();

    ASSERT_TRUE(handedIn);
    EXPECT_THAT(addresses(), ElementsAre(first, second));
    EXPECT_EQ(m_list.at(0).statusText(), "Complete");
    EXPECT_EQ(m_list.at(1).statusText(), "Complete");
    EXPECT_EQ(video("second.flv"), "second video");
    EXPECT_LT(firstGetIndex(m_server, "/v/first.flv"), firstGetIndex(m_server, "/v/second.flv"));
    // One end for two videos: the run under way took the second item too, and no other run
    // followed.
    EXPECT_EQ(ended.size(), 1);
    EXPECT_FALSE(m_runner.tmrDownload().isActive());
}

TEST_F(MonitorIntakeTest, aTextDeliveredToTxtMonitorIsTakenBeforeTheSenderIsReleased)
{
    // onText() is not called here. The text comes from another process through the mailbox, and
    // the intake gets it from the receiver it was built on.
    const std::string address = serveVideoPage(m_server, "mailed.flv", "v");
    QProcess sender;
    sender.start(QStringLiteral(TARVIK_MAILBOX_PEER),
        { QStringLiteral("send"), QStringLiteral("-"),
            QStringLiteral("handle:") + QString::number(m_txtMonitor.handle()),
            QString::fromStdString(address), QStringLiteral("5000") });
    // Events must keep running while the sender waits for its release. Blocking on the process
    // would hold up the thread that the receiver lives in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sender.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(sender.exitCode(), 0);
    // Checked without any further wait: once the sender has ended, the address must already be in
    // the list.
    EXPECT_THAT(addresses(), ElementsAre(address));
    EXPECT_THAT(m_screen.variables, ElementsAre("_root.video_url=" + address));
}

// The window's state, as the intake sees it through its port.
TEST(MonitorIntakePort, duringARunTheTimerIsLeftAlone)
{
    QTemporaryDir runtime;
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    // Given its folder directly, so the environment stays as it is. It never listens; the texts go
    // straight to onText().
    MailboxReceiver txtMonitor(runtime.path());
    std::vector<std::string> added;
    int timerStarts = 0;
    bool downloading = true;
    // The port in order: add an address, set a screen variable (ignored here), tell whether a run
    // is on, start the timer.
    MonitorIntake intake(txtMonitor,
        { [&](const std::string& address) { added.push_back(address); },
            [](const std::string&, const std::string&) {}, [&] { return downloading; },
            [&] { ++timerStarts; } });

    // Added but with no timer start, since the run under way will come to it. With downloading
    // off, the next text brings the count from 0 to 1.
    intake.onText(QStringLiteral("http://www.youtube.com/watch?v=1"));
    EXPECT_EQ(timerStarts, 0);
    downloading = false;
    intake.onText(QStringLiteral("http://www.youtube.com/watch?v=2"));
    EXPECT_EQ(timerStarts, 1);
    EXPECT_THAT(added, ElementsAre("http://www.youtube.com/watch?v=1", "http://www.youtube.com/watch?v=2"));
}

} // namespace
