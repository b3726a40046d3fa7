// The tray icon and its menu.

#include "shell/SysTray.h"
#include "shell/frmMenu.h"
#include "tests/shell/ShellFixture.h"
#include "transfer/http/SpeedLimit.h"

#include <QAction>
#include <QSignalSpy>
#include <QSystemTrayIcon>

namespace {

using ShellTrayTest = ShellTest;

TEST_F(ShellTrayTest, MenuHoldsItsEntriesInOrder)
{
    frmMain& window = start();
    QStringList captions;
    // Separators have no caption of their own, so a dash stands for each and the grouping is
    // compared along with the order.
    for (QAction* action : window.menu().actions())
        captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(captions,
        (QStringList { QStringLiteral("Tarvik"), QStringLiteral("-"), QStringLiteral("Start Downloading"),
            QStringLiteral("-"), QStringLiteral("Monitor Video URL's in Clipboard"),
            QStringLiteral("Limit speed"), QStringLiteral("-"), QStringLiteral("Exit Tarvik") }));
    EXPECT_TRUE(window.menu().mnuMonitor()->isCheckable());
    EXPECT_TRUE(window.menu().mnuLimitSpeed()->isCheckable());
}

TEST_F(ShellTrayTest, LimitSpeedSwitchesTheSettingsLimitWithoutStoringIt)
{
    storeSetting(QStringLiteral("Speed Limit"), QStringLiteral("64"));
    frmMain& window = start();
    // One reference is kept for the whole test, so the switch has to change the rate of this same
    // object, which is read again after each step.
    const SpeedLimit& limit = *window.speedLimit().limit();
    auto* icon = window.tray().findChild<QSystemTrayIcon*>(QStringLiteral("SysTray"));
    ASSERT_NE(icon, nullptr);
    QAction* entry = window.menu().mnuLimitSpeed();

    // Context is the activation of a right click. Opening the menu this way brings its marks up to
    // date, so the test opens it again before it reads the mark after a switch.
    emit icon->activated(QSystemTrayIcon::Context);
    EXPECT_TRUE(entry->isEnabled());
    EXPECT_TRUE(entry->isChecked());
    EXPECT_EQ(limit.rate(), 64 * 1024);
    window.menu().hide();

    // Triggering a checkable action flips its mark first: here from checked to unchecked, which
    // lifts the limit from 65536 bytes per second to 0. The second trigger goes the other way and
    // has to find the 64 again.
    entry->trigger();
    EXPECT_EQ(limit.rate(), 0);
    emit icon->activated(QSystemTrayIcon::Context);
    EXPECT_FALSE(entry->isChecked());
    window.menu().hide();

    entry->trigger();
    EXPECT_EQ(limit.rate(), 64 * 1024);
    EXPECT_EQ(storedSetting(QStringLiteral("Speed Limit")), QStringLiteral("64"))
        << "the switch is not stored";
}

TEST_F(ShellTrayTest, LimitSpeedHasNothingToSwitchWithoutTheSetting)
{
    frmMain& window = start();
    auto* icon = window.tray().findChild<QSystemTrayIcon*>(QStringLiteral("SysTray"));
    ASSERT_NE(icon, nullptr);
    emit icon->activated(QSystemTrayIcon::Context);
    // With no speed stored the rate is 0, and the entry is greyed as well as unchecked, since
    // switching it on would have no value to apply.
    EXPECT_FALSE(window.menu().mnuLimitSpeed()->isEnabled());
    EXPECT_FALSE(window.menu().mnuLimitSpeed()->isChecked());
    EXPECT_EQ(window.speedLimit().limit()->rate(), 0);
    window.menu().hide();
}

TEST_F(ShellTrayTest, RightButtonSetsTheCheckMarkFromMonitoring)
{
    frmMain& window = start();
    auto* icon = window.tray().findChild<QSystemTrayIcon*>(QStringLiteral("SysTray"));
    ASSERT_NE(icon, nullptr);

    emit icon->activated(QSystemTrayIcon::Context);
    EXPECT_TRUE(window.menu().mnuMonitor()->isChecked());
    window.menu().hide();

    // The face's own command turns monitoring off while the menu is closed; the mark has to follow
    // at the next opening.
    window.Flash_FSCommand(QStringLiteral("ID_FS_autoDownloadUncheck"), {});
    emit icon->activated(QSystemTrayIcon::Context);
    EXPECT_FALSE(window.menu().mnuMonitor()->isChecked());
    window.menu().hide();
}

TEST_F(ShellTrayTest, LeftButtonBringsTheWindowBackAndPutsItAway)
{
    frmMain& window = start();
    auto* icon = window.tray().findChild<QSystemTrayIcon*>(QStringLiteral("SysTray"));
    // Hidden and minimized are separate states in Qt, and a minimized window still counts as
    // visible. That is why the checks below ask for both.
    window.hide();
    emit icon->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(window.isVisible());

    window.showMinimized();
    settle();
    // A double click on the icon is left without effect, so the window stays minimized until the
    // single click that follows.
    emit icon->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(window.isMinimized());
    emit icon->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());

    // Shown, it goes away; with no tray host here to click again, it is minimized.
    emit icon->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(window.isMinimized());
    // The menu's "Tarvik" brings it back as well.
    window.menu().mnuTarvik()->trigger();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());
}

TEST_F(ShellTrayTest, MonitorEntrySwitchesWithoutStoringAndTheFaceFollows)
{
    frmMain& window = start();
    // The mark is set by hand because the menu was not opened here. trigger() then flips it to
    // unchecked, which asks for monitoring to be switched off.
    window.menu().mnuMonitor()->setChecked(true);
    window.menu().mnuMonitor()->trigger();

    EXPECT_FALSE(m_monitor.calls.back().bState);
    EXPECT_FALSE(window.settings().MonitorOn());
    EXPECT_EQ(faceVariable("autoToDownloadList_CB"), "0");
    EXPECT_FALSE(settingsFileExists());
}

TEST_F(ShellTrayTest, DownloadEntryStartsThroughTheTimer)
{
    frmMain& window = start();
    window.menu().mnuDownload()->trigger();
    // The list is empty, but the entry only arms the timer, so that is all there is to see before
    // the event loop turns.
    EXPECT_TRUE(window.runner().tmrDownload().isActive()) << "Start Downloading starts through the timer";
}

TEST_F(ShellTrayTest, ExitWaitsForTheTimerThenEnds)
{
    frmMain& window = start();
    window.menu().mnuExit()->trigger();
    // The entry does not end the window from within its own trigger; it arms tmrend, and the end
    // comes when that fires. A spy made after the trigger is in time, as the timer needs the event
    // loop that wait() turns.
    EXPECT_FALSE(window.ended());
    EXPECT_TRUE(window.tmrend().isActive());
    QSignalSpy fired(&window.tmrend(), &QTimer::timeout);
    ASSERT_TRUE(fired.wait(1000));
    EXPECT_TRUE(window.ended());
}

} // namespace
