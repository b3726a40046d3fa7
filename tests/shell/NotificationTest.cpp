// Telling the user out of sight: notifications through a notification server
// of the test's own on a private session bus, and the tray's balloon where
// no server answers.

#include "shell/DesktopNotifier.h"
#include "shell/SysTray.h"
#include "tests/shell/DesktopServices.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/VideoPages.h"

#include <QSignalSpy>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

namespace {

void waitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 300 && !done(); ++i)
        QTest::qWait(10);
}

class NotificationTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_FALSE(m_sessionBus.address().isEmpty()) << m_sessionBus.why().toStdString();
    }
    void serveNotifications()
    {
        ASSERT_TRUE(m_notifications.serveOn(m_sessionBus.connect(QStringLiteral("server"))));
    }
    frmMain& startOnTheBus()
    {
        m_bus = m_sessionBus.connect(QStringLiteral("window"));
        frmMain& window = start();
        window.settings().ChooseDownloadFolder(folder());
        return window;
    }
    QString folder() const { return m_home.filePath(QStringLiteral("videos")); }
    // A run of one video that arrives and one that is not there.
    void addTwoItems(frmMain& window)
    {
        window.commands().AddUrlToList(serveVideoPage(m_server, "quick.flv", "a short video"));
        window.commands().AddUrlToList(servePutFilePage(m_server, "gone", "/v/missing.flv"));
    }

    SessionBus m_sessionBus;
    NotificationServer m_notifications;
    LoopbackServer m_server;
};

TEST_F(NotificationTest, ARunEndingOutOfSightIsNotifiedWithAnActionThatOpensTheFolder)
{
    serveNotifications();
    FileManagerService fileManager;
    ASSERT_TRUE(fileManager.serveOn(m_sessionBus.connect(QStringLiteral("file-manager"))));
    frmMain& window = startOnTheBus();
    addTwoItems(window);
    QSignalSpy balloons(&window.tray(), &SysTray::notified);
    window.hide();

    window.runner().ToggleDownloading();
    waitFor([&] { return m_notifications.notices.size() == 2; });

    ASSERT_EQ(m_notifications.notices.size(), 2);
    const NotificationServer::Notice& failed = m_notifications.notices[0];
    EXPECT_EQ(failed.summary, QStringLiteral("Download failed"));
    EXPECT_THAT(failed.body.toStdString(), HasSubstr("missing.flv"));
    EXPECT_THAT(failed.body.toStdString(), HasSubstr("status 404"));
    const NotificationServer::Notice& summary = m_notifications.notices[1];
    EXPECT_EQ(summary.app, QStringLiteral("Tarvik"));
    EXPECT_EQ(summary.summary, QStringLiteral("Tarvik"));
    EXPECT_EQ(summary.body, QStringLiteral("1 complete, 1 failed"));
    // One notification at a time: the summary takes the failure's place.
    EXPECT_EQ(summary.replaces, failed.id);
    EXPECT_TRUE(summary.actions.contains(QStringLiteral("open-folder")));
    EXPECT_EQ(summary.actions.value(summary.actions.indexOf(QStringLiteral("open-folder")) + 1),
        QStringLiteral("Open folder"));
    EXPECT_FALSE(summary.hints.value(QStringLiteral("desktop-entry")).toString().isEmpty());
    EXPECT_TRUE(balloons.isEmpty()) << "the server showed it; the balloon would say it twice";

    m_notifications.invoke(summary.id, QStringLiteral("open-folder"));
    waitFor([&] { return !fileManager.calls.isEmpty(); });
    EXPECT_EQ(fileManager.calls,
        QStringList { QStringLiteral("ShowFolders ") + QUrl::fromLocalFile(folder()).toString() });

    // The notification itself brings the window back.
    m_notifications.invoke(summary.id, QStringLiteral("default"));
    waitFor([&] { return window.isVisible(); });
    EXPECT_TRUE(window.isVisible());
}

TEST_F(NotificationTest, InSightNothingIsNotified)
{
    serveNotifications();
    frmMain& window = startOnTheBus();
    addTwoItems(window);
    QSignalSpy balloons(&window.tray(), &SysTray::notified);

    window.runner().ToggleDownloading();
    waitFor([&] { return !window.runner().Downloading(); });
    ASSERT_FALSE(window.runner().Downloading());
    // What the window sent at the run's end reaches the server before a notice sent after
    // it over the same connection.
    DesktopNotifier after(*m_bus, QStringLiteral("app.id"), {});
    after.notify(QStringLiteral("T"), QStringLiteral("after the run"));
    waitFor([&] { return !m_notifications.notices.isEmpty(); });

    ASSERT_EQ(m_notifications.notices.size(), 1);
    EXPECT_EQ(m_notifications.notices[0].body, QStringLiteral("after the run"));
    EXPECT_TRUE(balloons.isEmpty());
}

TEST_F(NotificationTest, WithoutAServerTheTrayBalloonSaysIt)
{
    frmMain& window = startOnTheBus();
    addTwoItems(window);
    QSignalSpy balloons(&window.tray(), &SysTray::notified);
    window.hide();

    window.runner().ToggleDownloading();
    waitFor([&] { return balloons.size() == 2; });

    ASSERT_EQ(balloons.size(), 2);
    EXPECT_EQ(balloons[0][0].toString(), QStringLiteral("Download failed"));
    EXPECT_EQ(balloons[1][1].toString(), QStringLiteral("1 complete, 1 failed"));
}

// Names and reasons come from servers: a server that reads markup gets them escaped.
TEST_F(NotificationTest, TextIsShownAsItIsWhateverTheServerMakesOfMarkup)
{
    serveNotifications();
    const QString text = QStringLiteral("<b>clip</b> & \"more\".flv");
    DesktopNotifier plain(m_sessionBus.connect(QStringLiteral("plain")), QStringLiteral("app.id"), {});
    plain.notify(QStringLiteral("T"), text);
    waitFor([&] { return m_notifications.notices.size() == 1; });
    m_notifications.capabilities.append(QStringLiteral("body-markup"));
    DesktopNotifier marked(m_sessionBus.connect(QStringLiteral("marked")), QStringLiteral("app.id"), {});
    marked.notify(QStringLiteral("T"), text);
    waitFor([&] { return m_notifications.notices.size() == 2; });

    ASSERT_EQ(m_notifications.notices.size(), 2);
    EXPECT_EQ(m_notifications.notices[0].body, text);
    EXPECT_EQ(m_notifications.notices[1].body,
        QStringLiteral("&lt;b&gt;clip&lt;/b&gt; &amp; &quot;more&quot;.flv"));
    EXPECT_EQ(m_notifications.notices[1].summary, QStringLiteral("T"));
}

// Another program's notification of the same number runs none of ours.
TEST_F(NotificationTest, OnlyOurNotificationsRunTheirActions)
{
    serveNotifications();
    int ran = 0;
    DesktopNotifier notifier(m_sessionBus.connect(QStringLiteral("ours")), QStringLiteral("app.id"), {});
    notifier.notify(QStringLiteral("T"), QStringLiteral("text"),
        { { QStringLiteral("go"), QStringLiteral("Go"), [&] { ++ran; } } });
    waitFor([&] { return m_notifications.notices.size() == 1; });
    ASSERT_EQ(m_notifications.notices.size(), 1);
    const uint id = m_notifications.notices[0].id;

    m_notifications.invoke(id + 1, QStringLiteral("go"));
    m_notifications.invoke(id, QStringLiteral("other"));
    m_notifications.invoke(id, QStringLiteral("go"));
    waitFor([&] { return ran > 0; });
    EXPECT_EQ(ran, 1);

    // Once closed, its actions are gone. What the server sends reaches the notifier in the
    // order sent: when the action of a notification shown later has run, the notifier had
    // read the close and the invoke before it.
    m_notifications.CloseNotification(id);
    m_notifications.invoke(id, QStringLiteral("go"));
    int checked = 0;
    notifier.notify(QStringLiteral("T"), QStringLiteral("later"),
        { { QStringLiteral("check"), QStringLiteral("Check"), [&] { ++checked; } } });
    waitFor([&] { return m_notifications.notices.size() == 2; });
    ASSERT_EQ(m_notifications.notices.size(), 2);
    m_notifications.invoke(m_notifications.notices[1].id, QStringLiteral("check"));
    waitFor([&] { return checked > 0; });
    ASSERT_EQ(checked, 1);
    EXPECT_EQ(ran, 1);
}

} // namespace
