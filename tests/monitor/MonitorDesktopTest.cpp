// Monitoring end to end: the real window on an empty home, the real agent
// started from the program's folder, a real X clipboard on a private Xvfb
// written by xclip, and videos served by the loopback server.

#include "monitor/ClipStarter.h"
#include "platform/MailboxAddress.h"
#include "platform/MailboxReceiver.h"
#include "platform/MailboxSender.h"
#include "queue/DownloadList.h"
#include "queue/QueueRunner.h"
#include "shell/ClipMonitor.h"
#include "shell/FlashHost.h"
#include "shell/SysTray.h"
#include "shell/frmMenu.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestFiles.h"
#include "tests/support/VideoPages.h"
#include "tests/support/XvfbDisplay.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QTest>
#include <QTimer>
#include <cctype>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

class MonitorDesktopTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // As the program builds itself, with the agent from the program's own folder.
        m_agent = &m_clipMonitor;
        m_txtMonitor = &m_mailbox;
        if (!m_display.isRunning())
            GTEST_FAIL()
                << "the private X display did not start (xvfb and xauth, from scripts/install-deps): "
                << m_display.error().toStdString();
        // The program and the agents it starts see an empty home and a session of their own;
        // the agent reads the X clipboard of the private display.
        for (const char* name :
            { "HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "DISPLAY", "QT_QPA_PLATFORM" })
            m_oldEnvironment.emplace_back(name, qgetenv(name));
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qunsetenv("XDG_CONFIG_HOME");
        const QString runtime = m_home.filePath(QStringLiteral(".runtime"));
        ::mkdir(QFile::encodeName(runtime).constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        qputenv("DISPLAY", m_display.display().toUtf8());
        qunsetenv("QT_QPA_PLATFORM");
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        if (m_display.isRunning() && agentRunning())
            platform::sendToMailbox(agentName(), QStringLiteral("Exit"), 5s);
        for (const auto& [name, value] : m_oldEnvironment)
            qputenv(name, value);
    }

    static platform::MailboxAddress agentName()
    {
        return platform::MailboxAddress::fromName(QStringLiteral("Tarvik Clipboard"));
    }
    static bool agentRunning() { return platform::sendToMailbox(agentName(), QString(), 2s); }
    QString videos() const { return QDir(m_home.path()).filePath(QStringLiteral("Downloaded Videos")); }

    // What the face's status line shows.
    static QString statusNote(frmMain& window)
    {
        auto* line = window.flash().rootObject()->findChild<QQuickItem*>(QStringLiteral("statusText"));
        return line ? line->property("text").toString() : QStringLiteral("(no status line)");
    }
    static std::string switchShown(frmMain& window)
    {
        return window.flash().GetVariable("_root.autoToDownloadList_CB");
    }
    static bool trayShowsMonitoring(frmMain& window)
    {
        // As a right click on the icon pops the menu up.
        emit window.tray().rightButton();
        const bool checked = window.menu().mnuMonitor()->isChecked();
        window.menu().hide();
        return checked;
    }

    XvfbDisplay m_display;
    LoopbackServer m_server;
    platform::MailboxReceiver m_mailbox;
    ClipStarter m_clip;
    ClipMonitor m_clipMonitor { m_clip, m_mailbox };
    std::vector<std::pair<const char*, QByteArray>> m_oldEnvironment;
};

TEST_F(MonitorDesktopTest, copiedAddressesAreListedShownAndDownloadedAndClosingEndsTheAgent)
{
    ScriptedResponse slow = ScriptedResponse::ok(videoBytes(200000), "video/x-flv");
    // Long enough for the agent to see the second copy while the first downloads.
    slow.stallAfterBodyBytes = 8192;
    slow.stallFor = 3000ms;
    m_server.route("GET", "/v/first.flv", slow);
    const std::string first = servePutFilePage(m_server, "first.flv", "/v/first.flv");
    const std::string second = serveVideoPage(m_server, "second.flv", "second video");

    ASSERT_EQ(m_mailbox.listenOnFreshHandle(), platform::MailboxReceiver::ListenResult::Listening);
    ASSERT_TRUE(QFile::exists(m_clip.programPath()));
    frmMain& window = loadAndShow();

    // Monitoring is on by default: the agent runs.
    ASSERT_TRUE(QTest::qWaitFor([] { return agentRunning(); }, 10000));

    // The second address is copied once the first is on its way.
    bool copiedSecond = false;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        const DownloadList& list = window.list();
        if (!copiedSecond && list.count() == 1 && !list.at(0).statusText().empty()
            && std::isdigit(static_cast<unsigned char>(list.at(0).statusText()[0]))) {
            copiedSecond = true;
            EXPECT_TRUE(m_display.copy(QString::fromStdString(second)));
        }
    });
    watch.start();

    ASSERT_TRUE(m_display.copy(QString::fromStdString(first)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.list().count() >= 1; }, 10000));
    EXPECT_EQ(window.list().at(0).Video_URL, first);
    EXPECT_EQ(window.flash().GetVariable("_root.video_url"), first);

    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window.list().count() == 2 && window.list().at(1).statusText() == "Complete"; }, 30000));
    EXPECT_TRUE(copiedSecond);
    EXPECT_EQ(window.list().at(0).statusText(), "Complete");
    EXPECT_EQ(window.list().at(1).Video_URL, second);
    EXPECT_EQ(window.flash().GetVariable("_root.video_url"), second);
    EXPECT_EQ(readFile(QDir(videos()).filePath(QStringLiteral("first.flv"))), videoBytes(200000));
    EXPECT_EQ(readFile(QDir(videos()).filePath(QStringLiteral("second.flv"))), "second video");
    // In its turn, after the first, in the same run.
    EXPECT_LT(
        firstGetIndex(m_server, "/v/first.flv"), firstGetIndex(m_server, "/www.putfile.com/second.flv"));

    // Closed by the window system: the program ends, and with it the agent.
    window.close();
    EXPECT_EQ(m_quits, 1);
    EXPECT_TRUE(QTest::qWaitFor([] { return !agentRunning(); }, 10000));
}

// No display for the agent: it starts, cannot see a clipboard and tells the window, which shows
// watching off and says why where the user looks. The stored choice stays on.
TEST_F(MonitorDesktopTest, anAgentThatCannotSeeTheClipboardIsShownOffWithTheReason)
{
    qunsetenv("DISPLAY");
    ASSERT_EQ(m_mailbox.listenOnFreshHandle(), platform::MailboxReceiver::ListenResult::Listening);
    frmMain& window = loadAndShow();
    EXPECT_EQ(switchShown(window), "1");
    const QString idle = statusNote(window);

    ASSERT_TRUE(QTest::qWaitFor([&] { return statusNote(window) != idle; }, 10000));
    EXPECT_TRUE(statusNote(window).startsWith(QLatin1String("Clipboard watching is off: ")));
    EXPECT_TRUE(statusNote(window).contains(QLatin1String("no clipboard can be read")));
    EXPECT_EQ(switchShown(window), "0");
    EXPECT_FALSE(window.settings().monitorShownOn());
    EXPECT_TRUE(window.settings().MonitorOn());
    // Nothing was added for the notice.
    EXPECT_EQ(window.list().count(), 0);
    window.close();
}

// A mailbox folder that is not the user's alone, as another user could make it first: the
// window has no mailbox for the agent, and says so instead of showing watching on.
TEST_F(MonitorDesktopTest, withoutAMailboxTheSwitchShowsOffAndTheStatusLineSaysWhy)
{
    const QString folder = m_home.filePath(QStringLiteral(".runtime/tarvik"));
    ASSERT_EQ(::mkdir(QFile::encodeName(folder).constData(), 0755), 0);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    ASSERT_EQ(m_mailbox.listenOnFreshHandle(), platform::MailboxReceiver::ListenResult::Failed);
    frmMain& window = loadAndShow();

    EXPECT_EQ(switchShown(window), "0");
    EXPECT_TRUE(statusNote(window).startsWith(QLatin1String("Clipboard watching is off: ")));
    EXPECT_TRUE(statusNote(window).contains(folder)) << statusNote(window).toStdString();
    EXPECT_FALSE(trayShowsMonitoring(window));
    window.close();
}

} // namespace
