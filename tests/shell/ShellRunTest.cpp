// The window during a run against the loopback server: the tray entry, the status line, the
// close and the termination while a transfer goes.

#include "listview/DownloadGrid.h"
#include "listview/DownloadListController.h"
#include "queue/ItemStatus.h"
#include "shell/FlashHost.h"
#include "shell/SysTray.h"
#include "shell/frmMenu.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/VideoPages.h"
#include "transfer/http/SpeedLimit.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

namespace {

// A run against the loopback server, whose video keeps the transfer going while a test acts.
class ShellRunTest : public ShellTest {
protected:
    void SetUp() override
    {
        // The fixture is set up before the routes are added. A test finds the server and the page
        // ready, but starts the window itself, so that it can store settings first.
        ShellTest::SetUp();
        ScriptedResponse slow = ScriptedResponse::ok(std::string(200000, 'v'), "video/x-flv");
        // The body stops after 8192 of its 200000 bytes, about 4 per cent, and stays there for
        // three seconds. That pause is the time in which a test catches the run with a percentage
        // in its row; without it a loopback transfer could be over before the first look.
        slow.stallAfterBodyBytes = 8192;
        slow.stallFor = std::chrono::milliseconds(3000);
        m_server.route("GET", "/v/slow.flv", slow);
        // A HEAD gets the same size and type with no stall, so that only the GET is held up.
        m_server.route("HEAD", "/v/slow.flv", ScriptedResponse::ok(std::string(200000, 'v'), "video/x-flv"));
        m_page = servePutFilePage(m_server, "slow", "/v/slow.flv");
    }

    // Returns with one address in the list and no run begun; the test starts the run once its
    // prompt answer and its timer are in place. The variable is written before the command because
    // the command carries no argument and the address is taken from the face.
    frmMain& startWithItem()
    {
        frmMain& window = start();
        window.settings().ChooseDownloadFolder(m_home.filePath(QStringLiteral("videos")));
        window.SetMovieVariable("_root.video_url", m_page);
        window.Flash_FSCommand(QStringLiteral("IDC_FS_addDownloadURL"), {});
        return window;
    }

    // Runs action once, as soon as the first item shows a transfer's percentage.
    void atFirstPercentage(frmMain& window, std::function<void()> action)
    {
        // The window owns the timer, so one whose moment does not come goes with the window.
        auto* poll = new QTimer(&window);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, &window, action = std::move(action)] {
            // The empty list is ruled out first because at(0) needs a row. A status such as
            // "Waiting" or "Complete" is no number, so the action waits for a transfer that has
            // reported progress.
            if (!window.list().IsListEmpty() && ItemStatus(window.list().at(0).statusText()).isNumber()) {
                // Stopped before the action, which may open a question that turns the event loop:
                // a timer still running would then start the action a second time. The deletion is
                // deferred because the timer is still emitting its signal here.
                poll->stop();
                poll->deleteLater();
                action();
            }
        });
        // Two milliseconds between looks is little beside the three-second stall. The timer fires
        // only while an event loop turns, which happens inside the run or in a spy's wait.
        poll->start(2);
    }

    QStringList videoFolder() const
    {
        // Hidden is needed for the parts of an unfinished transfer, whose names begin with a dot.
        // QDir sorts by name by default, so the result can be compared with a fixed list.
        return QDir(m_home.filePath(QStringLiteral("videos"))).entryList(QDir::Files | QDir::Hidden);
    }

    LoopbackServer m_server;
    std::string m_page;
};

TEST_F(ShellRunTest, TheTrayEntryDuringARunAsksAndCancels)
{
    frmMain& window = startWithItem();
    // The answer is set before the run, since the question comes up inside the trigger() below,
    // with no chance to set it afterwards.
    m_prompt.setNextAnswer(QMessageBox::Yes);
    atFirstPercentage(window, [&] {
        EXPECT_EQ(window.menu().mnuDownload()->text(), QStringLiteral("Stop Downloading"));
        EXPECT_EQ(faceVariable("startDownload"), "0");
        window.menu().mnuDownload()->trigger();
    });

    window.Flash_FSCommand(QStringLiteral("IDC_FS_startDownload"), {});
    // The start command returns before the run has ended, so a spy made after it still sees
    // runEnded. Its wait turns the event loop that fires the poll timer.
    QSignalSpy ended(&window.runner(), &QueueRunner::runEnded);
    ASSERT_TRUE(ended.wait(10000));

    // An ASSERT, because the next lines read asked()[0].
    ASSERT_EQ(m_prompt.asked().size(), 1u);
    EXPECT_EQ(m_prompt.asked()[0].text, QStringLiteral("Are you sure that you want to cancel downloading?"));
    EXPECT_EQ(m_prompt.asked()[0].yesText, QStringLiteral("Stop downloading"));
    EXPECT_EQ(window.list().at(0).statusText(), "Cancelled");
    EXPECT_EQ(window.menu().mnuDownload()->text(), QStringLiteral("Start Downloading"));
    EXPECT_EQ(faceVariable("startDownload"), "1");
    EXPECT_EQ(faceVariable("downloadBtn"), "1");
    EXPECT_EQ(faceVariable("downloadTab"), "1");
}

// With several at once, each item transfers in its own row, the status line counts them, and
// one Stop asks once and cancels them all.
TEST_F(ShellRunTest, SeveralAtOnceEachShowsItsBarAndOneStopCancelsThemAll)
{
    // Stored before start(), which is when the window loads its settings.
    storeSetting(QStringLiteral("Simultaneous Downloads"), QStringLiteral("3"));
    frmMain& window = start();
    window.settings().ChooseDownloadFolder(m_home.filePath(QStringLiteral("videos")));
    QStringList pages;
    // Four pages for three places, so that one item has to wait.
    for (int i = 1; i <= 4; ++i) {
        const std::string name = "slow" + std::to_string(i) + ".flv";
        // Ten seconds each, reporting all along.
        ScriptedResponse slow = ScriptedResponse::ok(std::string(200000, 'v'), "video/x-flv");
        slow.bytesPerSecond = 20000;
        m_server.route("GET", "/v/" + name, slow);
        pages << QString::fromStdString(servePutFilePage(m_server, name, "/v/" + name));
    }
    window.addAddresses(pages);
    m_prompt.setNextAnswer(QMessageBox::Yes);
    // Both are filled inside the timer's callback and checked after the run. If the awaited moment
    // does not come, during stays empty and the size check below reports it.
    std::vector<std::string> during;
    std::string statusLine;
    auto* poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
        int transferring = 0;
        for (int i = 0; i < 3; ++i)
            transferring += ItemStatus(window.list().at(i).statusText()).isNumber() ? 1 : 0;
        // The status line counts them at its next turn, twice a second.
        if (transferring < 3 || faceVariable("statusText").rfind("3 downloading", 0) != 0)
            return;
        // Stopped first for the same reason as in atFirstPercentage: the stop command asks a
        // question. The rows and the status line are copied before that command, since it turns
        // the percentages into "Cancelled".
        poll->stop();
        for (int i = 0; i < 4; ++i)
            during.push_back(window.list().at(i).statusText());
        statusLine = faceVariable("statusText");
        window.Flash_FSCommand(QStringLiteral("IDC_FS_stopDownload"), {});
    });
    poll->start(2);

    window.Flash_FSCommand(QStringLiteral("IDC_FS_startDownload"), {});
    QSignalSpy ended(&window.runner(), &QueueRunner::runEnded);
    ASSERT_TRUE(ended.wait(20000));

    ASSERT_EQ(during.size(), 4u)
        << "three rows never transferred at once, or the status line never counted them";
    EXPECT_EQ(during[3], "Waiting") << "the fourth waits for one of them to end";
    // rfind with position 0 tests only the beginning, since what follows the count changes with
    // the transfers.
    EXPECT_EQ(statusLine.rfind("3 downloading", 0), 0u) << statusLine;
    EXPECT_EQ(m_prompt.asked().size(), 1u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(window.list().at(i).statusText(), "Cancelled") << i;
    // The fourth item had not begun, so the stop leaves it as it was, ready for a later run.
    EXPECT_EQ(window.list().at(3).statusText(), "Waiting");
    EXPECT_EQ(faceVariable("startDownload"), "1");
}

// Pages without a video end ERROR and keep their own addresses, so that a removal takes
// exactly the rows selected and no others that once showed the same message.
TEST_F(ShellRunTest, DeleteRemovesExactlyTheSelectedRowsAmongFailedItems)
{
    frmMain& window = start();
    window.settings().ChooseDownloadFolder(m_home.filePath(QStringLiteral("videos")));
    std::vector<std::string> failed;
    for (const char* name : { "a", "b", "c" }) {
        const std::string target = std::string("/www.putfile.com/") + name;
        // The page itself loads, with a normal answer; the item fails because there is no video in
        // it.
        m_server.route("GET", target, ScriptedResponse::ok("<html>no video here</html>"));
        failed.push_back(m_server.url(target));
    }
    window.addAddresses({ QString::fromStdString(failed[0]), QString::fromStdString(Supported + "x"),
        QString::fromStdString(failed[1]), QString::fromStdString(failed[2]) });
    // Row 1 stands as finished before the run, which leaves rows 0, 2 and 3 to fail around it.
    window.list().setStatus(1, "Complete");
    window.runner().ToggleDownloading();
    for (int position : { 0, 2, 3 })
        ASSERT_EQ(window.list().at(position).statusText(), "ERROR") << position;
    EXPECT_EQ(addresses(window.list()),
        (std::vector<std::string> { failed[0], Supported + "x", failed[1], failed[2] }));

    DownloadGrid* grid = window.view().grid();
    grid->setFocus();
    // ClearAndSelect drops whatever was selected before, so the key acts on row 1 alone. The list
    // goes from failed[0], Supported + "x", failed[1], failed[2] to the three failed addresses in
    // their old order.
    grid->selectionModel()->select(grid->model()->index(1, 1), QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(grid, Qt::Key_Delete);

    EXPECT_EQ(addresses(window.list()), (std::vector<std::string> { failed[0], failed[1], failed[2] }));
    // The grid's model is checked as well as the list, since the two have to agree on the rows.
    EXPECT_EQ(grid->model()->rowCount(), 3);
}

TEST_F(ShellRunTest, TheStatusLineAndTheTrayFollowTheRun)
{
    frmMain& window = startWithItem();
    std::string during;
    atFirstPercentage(window, [&] { during = faceVariable("statusText"); });

    // Called directly, ToggleDownloading returns when the run is over and turns the event loop
    // meanwhile. The timer must therefore be armed before this call, and the checks can follow at
    // once.
    window.runner().ToggleDownloading();

    EXPECT_EQ(during.rfind("Item 1 of 1", 0), 0u) << during;
    EXPECT_EQ(faceVariable("statusText"), "1 complete");
    EXPECT_EQ(window.tray().traytip(), QStringLiteral("Tarvik: 1 complete"));
}

// The settings card's speed field: what it takes is saved and holds the transfers of the run;
// what is no number of KB/s is refused with a word, the setting as it was.
TEST_F(ShellRunTest, TheSpeedLimitFieldIsSavedAndHoldsTheRunsTransfers)
{
    constexpr int videoBytes = 160 * 1024;
    m_server.route("GET", "/v/even.flv", ScriptedResponse::ok(std::string(videoBytes, 'v'), "video/x-flv"));
    m_server.route("HEAD", "/v/even.flv", ScriptedResponse::ok(std::string(videoBytes, 'v'), "video/x-flv"));
    const std::string page = servePutFilePage(m_server, "even", "/v/even.flv");
    frmMain& window = start();
    EXPECT_EQ(faceVariable("speedLimit"), "0");

    clickFace(window, "speedLimitButton");
    QQuickItem* field
        = window.flash().rootObject()->findChild<QQuickItem*>(QStringLiteral("speedLimitField"));
    ASSERT_NE(field, nullptr);
    // The focus arrives through the event loop; keys sent before it would miss the field.
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasActiveFocus(); }, 2000));
    QTest::keyClicks(&window.flash(), QStringLiteral("32"));
    QTest::keyClick(&window.flash(), Qt::Key_Return);
    EXPECT_EQ(storedSetting(QStringLiteral("Speed Limit")), QStringLiteral("32"));
    EXPECT_EQ(faceVariable("speedLimit"), "32");
    // The setting is in KB/s and the rate in bytes per second: 32 becomes 32768.
    EXPECT_EQ(window.speedLimit().limit()->rate(), 32 * 1024);
    EXPECT_TRUE(window.speedLimit().available()) << "the tray's switch has a limit to switch";

    // A word, a negative number, a fraction and a number beyond the accepted range. Each is
    // written straight into the face's variable, past the input field, so that the command's own
    // check has to refuse it and put "32" back.
    for (const char* refused : { "fast", "-5", "1.5", "100000001" }) {
        SCOPED_TRACE(refused);
        window.SetMovieVariable("_root.speedLimit", refused);
        window.Flash_FSCommand(QStringLiteral("ID_FS_speedLimit"), {});
        EXPECT_EQ(faceVariable("speedLimit"), "32");
        EXPECT_EQ(faceVariable("statusText"), "A speed limit is a whole number of KB/s, 0 for none");
        EXPECT_EQ(storedSetting(QStringLiteral("Speed Limit")), QStringLiteral("32"));
        EXPECT_EQ(window.speedLimit().limit()->rate(), 32 * 1024);
    }

    // 160 KB at 32 KB/s: four seconds and more, less what the bucket holds at the start.
    window.settings().ChooseDownloadFolder(m_home.filePath(QStringLiteral("videos")));
    window.SetMovieVariable("_root.video_url", page);
    window.Flash_FSCommand(QStringLiteral("IDC_FS_addDownloadURL"), {});
    QElapsedTimer took;
    took.start();
    window.runner().ToggleDownloading();
    EXPECT_EQ(window.list().at(0).statusText(), "Complete");
    // 163840 bytes at 32768 a second take five seconds. The bound is half of that, which leaves
    // room for up to 81920 bytes passing at once at the start.
    EXPECT_GE(took.elapsed(), 2500) << "the limit did not hold the transfer";

    // Blanks around the number are accepted and dropped: " 0 " is shown and stored as "0". A rate
    // of 0 means no limit, so the tray has nothing left to switch.
    window.SetMovieVariable("_root.speedLimit", " 0 ");
    window.Flash_FSCommand(QStringLiteral("ID_FS_speedLimit"), {});
    EXPECT_EQ(faceVariable("speedLimit"), "0");
    EXPECT_EQ(storedSetting(QStringLiteral("Speed Limit")), QStringLiteral("0"));
    EXPECT_EQ(window.speedLimit().limit()->rate(), 0);
    EXPECT_FALSE(window.speedLimit().available());
}

TEST_F(ShellRunTest, ClosingDuringARunAndDecliningTheCancelKeepsTheProgramAndItsRun)
{
    frmMain& window = startWithItem();
    m_prompt.setNextAnswer(QMessageBox::No);
    bool keptAfterNo = false;
    atFirstPercentage(window, [&] {
        window.Flash_FSCommand(QStringLiteral("IDC_FS_Close"), {});
        // Noted here, while the transfer still goes: by the time ToggleDownloading returns the run
        // has ended, and Downloading() could no longer show that the refusal kept it alive.
        keptAfterNo = !window.ended() && window.isVisible() && window.runner().Downloading() && m_quits == 0;
    });

    window.runner().ToggleDownloading();

    ASSERT_EQ(m_prompt.asked().size(), 1u);
    EXPECT_EQ(m_prompt.asked()[0].text, QStringLiteral("Are you sure that you want to cancel downloading?"));
    // Its buttons say that the answer decides whether Tarvik quits.
    EXPECT_EQ(m_prompt.asked()[0].yesText, QStringLiteral("Quit and cancel"));
    EXPECT_EQ(m_prompt.asked()[0].noText, QStringLiteral("Keep downloading"));
    EXPECT_TRUE(keptAfterNo);
    EXPECT_FALSE(window.ended());
    EXPECT_EQ(window.list().at(0).statusText(), "Complete");
    // The finished video stands alone under its own name, with no part files beside it.
    EXPECT_EQ(videoFolder(), QStringList { QStringLiteral("slow.flv") });
    // The window goes on taking commands; a later close with Yes ends it as before.
    m_prompt.setNextAnswer(QMessageBox::Yes);
    window.Flash_FSCommand(QStringLiteral("IDC_FS_Close"), {});
    EXPECT_TRUE(window.ended());
    EXPECT_EQ(m_quits, 1);
}

TEST_F(ShellRunTest, ClosingDuringARunAndConfirmingTheCancelEndsIt)
{
    frmMain& window = startWithItem();
    m_prompt.setNextAnswer(QMessageBox::Yes);
    atFirstPercentage(window, [&] { window.Flash_FSCommand(QStringLiteral("IDC_FS_Close"), {}); });

    window.runner().ToggleDownloading();

    EXPECT_TRUE(window.ended()) << window.list().at(0).statusText();
    ASSERT_EQ(m_prompt.asked().size(), 1u);
    EXPECT_FALSE(window.runner().Downloading());
    EXPECT_EQ(window.list().at(0).statusText(), "Cancelled");
    // The last call to the monitor switches it off, so the clipboard is no longer watched once the
    // window has ended.
    EXPECT_FALSE(m_monitor.calls.back().bState);
    // The transfer given up leaves no video half-written, only its part for the next run to continue.
    EXPECT_EQ(videoFolder(),
        (QStringList { QStringLiteral(".slow.flv.part"), QStringLiteral(".slow.flv.part-info") }));
}

TEST_F(ShellRunTest, ATerminationDuringARunEndsWithoutAQuestion)
{
    frmMain& window = startWithItem();
    // terminate() takes the place of the close command of the test before. The outcome is the
    // same, cancelled item and kept part included, but nobody is asked.
    atFirstPercentage(window, [&] { window.terminate(); });

    window.runner().ToggleDownloading();

    EXPECT_TRUE(window.ended());
    EXPECT_TRUE(m_prompt.asked().empty());
    EXPECT_EQ(window.list().at(0).statusText(), "Cancelled");
    EXPECT_FALSE(m_monitor.calls.back().bState);
    EXPECT_EQ(videoFolder(),
        (QStringList { QStringLiteral(".slow.flv.part"), QStringLiteral(".slow.flv.part-info") }));
}

// The session ends (SIGTERM) while the close's question about the run is on screen.
TEST_F(ShellRunTest, ATerminationWhileTheQuestionAboutTheRunWaitsStillEndsTheProgram)
{
    frmMain& window = startWithItem();
    // No answer is set here; the question stays on screen until something else ends it.
    m_prompt.setShowing(true);
    atFirstPercentage(window, [&] {
        // Armed before the close, because the close command does not return while its question
        // stands. The timer fires from the event loop that the question keeps turning.
        QTimer::singleShot(100, &window, [&] { window.terminate(); });
        window.Flash_FSCommand(QStringLiteral("IDC_FS_Close"), {});
    });

    window.runner().ToggleDownloading();

    EXPECT_TRUE(window.ended());
    // The close and the termination both want to end the program, yet it quits once.
    EXPECT_EQ(m_quits, 1);
    ASSERT_EQ(m_prompt.asked().size(), 1u);
    EXPECT_FALSE(window.runner().Downloading());
    EXPECT_EQ(window.list().at(0).statusText(), "Cancelled");
}

TEST_F(ShellRunTest, AnAddressAddedDuringARunKeepsTheStatusOnTheRightRow)
{
    frmMain& window = startWithItem();
    m_prompt.setNextAnswer(QMessageBox::Yes);
    atFirstPercentage(window, [&] {
        window.SetMovieVariable("_root.video_url", Supported);
        window.Flash_FSCommand(QStringLiteral("IDC_FS_addDownloadURL"), {});
        // The short delay lets the event loop turn between the adding and the look at the grid,
        // and is still well within the stall. Row 0 must keep its percentage and the new row 1
        // must say "Waiting".
        QTimer::singleShot(50, &window, [&] {
            const QAbstractItemModel* rows = window.view().grid()->model();
            EXPECT_TRUE(ItemStatus(rows->index(0, 3).data().toString().toStdString()).isNumber());
            EXPECT_EQ(rows->index(1, 3).data().toString(), QStringLiteral("Waiting"));
            window.Flash_FSCommand(QStringLiteral("IDC_FS_stopDownload"), {});
        });
    });

    window.runner().ToggleDownloading();

    EXPECT_EQ(window.list().at(0).statusText(), "Cancelled");
    EXPECT_EQ(window.list().at(1).statusText(), "Waiting");
}

TEST_F(ShellRunTest, ARunThatEndsOutOfSightIsToldInTheTray)
{
    frmMain& window = start();
    window.settings().ChooseDownloadFolder(m_home.filePath(QStringLiteral("videos")));
    window.commands().AddUrlToList(serveVideoPage(m_server, "quick.flv", "a short video"));
    // No route serves /v/missing.flv, so this item ends in ERROR although its page is found.
    window.commands().AddUrlToList(servePutFilePage(m_server, "gone", "/v/missing.flv"));
    QSignalSpy notified(&window.tray(), &SysTray::notified);

    window.runner().ToggleDownloading();
    EXPECT_TRUE(notified.isEmpty()) << "a window in sight shows the run itself";
    ASSERT_EQ(window.list().at(0).statusText(), "Complete");
    ASSERT_EQ(window.list().at(1).statusText(), "ERROR");

    window.commands().AddUrlToList(serveVideoPage(m_server, "second.flv", "another short video"));
    window.hide();
    window.runner().ToggleDownloading();

    ASSERT_EQ(notified.size(), 1);
    // The message counts the run just ended: the list also holds a "Complete" and an "ERROR" row
    // from the first run, and neither is in it. Argument 1 of the signal is the text.
    EXPECT_EQ(notified[0][1].toString().toStdString(), "1 complete") << window.list().at(2).statusText();
}

} // namespace
