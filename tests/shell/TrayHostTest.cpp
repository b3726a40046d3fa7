// The window beside a real notification area: an X display of its own with
// trayer as the tray host (see CMakeLists.txt). Hiding to the tray leaves only
// the icon, and a click on the icon brings the window back.

#include "listview/DownloadGrid.h"
#include "listview/DownloadListController.h"
#include "shell/FlashHost.h"
#include "shell/SysTray.h"
#include "shell/frmMenu.h"
#include "tests/shell/ShellFixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QQuickItem>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace {

using ShellTrayHostTest = ShellTest;

// The tray host registers a moment after the display starts.
bool waitForTrayHost()
{
    for (int i = 0; i < 100 && !SysTray::hostAvailable(); ++i)
        QTest::qWait(50);
    return SysTray::hostAvailable();
}

TEST_F(ShellTrayHostTest, HideToTrayThenAClickOnTheIconShowsTheWindow)
{
    ASSERT_TRUE(waitForTrayHost()) << "trayer did not come up";
    frmMain& window = start();
    auto* icon = window.tray().findChild<QSystemTrayIcon*>(QStringLiteral("SysTray"));
    ASSERT_NE(icon, nullptr);
    ASSERT_TRUE(icon->isVisible());

    window.Flash_FSCommand(QStringLiteral("IDC_FS_Tray"), {});
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.tray().intray());

    // Where the host shows the icon, as a person clicks it.
    QRect place;
    for (int i = 0; i < 100 && !place.isValid(); ++i) {
        QTest::qWait(50);
        place = icon->geometry();
    }
    ASSERT_TRUE(place.isValid()) << "the icon was never placed in the tray";
    const QPoint centre = place.center();
    QSignalSpy clicked(icon, &QSystemTrayIcon::activated);
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                  { QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
                      QStringLiteral("click"), QStringLiteral("1") }),
        0);
    ASSERT_TRUE(clicked.wait(5000));
    settle();
    EXPECT_TRUE(window.isVisible());
}

int runTool(const QStringList& arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments);
}

TEST_F(ShellTrayHostTest, ThePressOnTheTitleAreaMovesTheWindowWithTheMouse)
{
    frmMain& window = start();
    QTest::qWait(300);
    const QPoint before = window.frameGeometry().topLeft();
    QQuickItem* title = window.flash().rootObject()->findChild<QQuickItem*>(QStringLiteral("titleArea"));
    ASSERT_NE(title, nullptr);
    // A point of the title area with no control on it.
    const QPoint grip = window.mapToGlobal(QPoint(390, 22));
    ASSERT_EQ(runTool({ QStringLiteral("mousemove"), QString::number(grip.x()), QString::number(grip.y()),
                  QStringLiteral("mousedown"), QStringLiteral("1") }),
        0);
    // The move starts once the window manager has taken the pointer.
    QTest::qWait(600);
    runTool({ QStringLiteral("mousemove"), QString::number(grip.x() + 60), QString::number(grip.y() + 40) });
    QTest::qWait(200);
    runTool({ QStringLiteral("mousemove"), QString::number(grip.x() + 120), QString::number(grip.y() + 80) });
    QTest::qWait(300);
    runTool({ QStringLiteral("mouseup"), QStringLiteral("1") });
    // The window manager moves the window in its own time.
    for (int i = 0; i < 60 && window.frameGeometry().topLeft() - before != QPoint(120, 80); ++i)
        QTest::qWait(50);

    EXPECT_EQ(window.frameGeometry().topLeft() - before, QPoint(120, 80));
}

TEST_F(ShellTrayHostTest, TheWindowsCornerResizesItWithTheMouse)
{
    frmMain& window = start();
    QTest::qWait(300);
    const QSize before = window.size();
    // The bottom right corner, inside the window's thin margin.
    const QPoint corner = window.mapToGlobal(QPoint(window.width() - 2, window.height() - 2));
    ASSERT_EQ(runTool({ QStringLiteral("mousemove"), QString::number(corner.x()), QString::number(corner.y()),
                  QStringLiteral("mousedown"), QStringLiteral("1") }),
        0);
    QTest::qWait(600);
    runTool(
        { QStringLiteral("mousemove"), QString::number(corner.x() + 50), QString::number(corner.y() + 30) });
    QTest::qWait(200);
    runTool(
        { QStringLiteral("mousemove"), QString::number(corner.x() + 100), QString::number(corner.y() + 60) });
    QTest::qWait(300);
    runTool({ QStringLiteral("mouseup"), QStringLiteral("1") });
    for (int i = 0; i < 60 && window.size() - before != QSize(100, 60); ++i)
        QTest::qWait(50);

    EXPECT_EQ(window.size() - before, QSize(100, 60));
    EXPECT_EQ(window.view().grid()->size(), QSize(572 + 100, 179 + 60));
}

TEST_F(ShellTrayHostTest, ADoubleClickOnTheTitleAreaMaximizes)
{
    frmMain& window = start();
    QTest::qWait(300);
    // A point of the title area with no control on it: the first press starts a move.
    const QPoint grip = window.mapToGlobal(QPoint(390, 22));
    ASSERT_EQ(runTool({ QStringLiteral("mousemove"), QString::number(grip.x()), QString::number(grip.y()),
                  QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                  QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1") }),
        0);
    for (int i = 0; i < 60 && !window.isMaximized(); ++i)
        QTest::qWait(50);

    EXPECT_TRUE(window.isMaximized());
    const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
    for (int i = 0; i < 60 && window.size() != available; ++i)
        QTest::qWait(50);
    EXPECT_EQ(window.view().grid()->size(), QSize(572, 179) + (window.size() - QSize(630, 535)));
}

// Whether the X server shows the window, as the window manager left it.
bool mappedOnScreen(const QWidget& window)
{
    QProcess info;
    info.start(QStringLiteral("xwininfo"), { QStringLiteral("-id"), QString::number(window.winId()) });
    info.waitForFinished(5000);
    return info.readAllStandardOutput().contains("IsViewable");
}

bool waitUntil(const std::function<bool()>& condition)
{
    for (int i = 0; i < 100 && !condition(); ++i)
        QTest::qWait(50);
    return condition();
}

// A click on the icon, or its menu's "Tarvik", brings the window back from every state a
// person can put it in, and a click on the icon of a shown window puts it away.
TEST_F(ShellTrayHostTest, TheTrayBringsTheWindowBackFromEveryState)
{
    ASSERT_TRUE(waitForTrayHost()) << "trayer did not come up";
    frmMain& window = start();
    auto* icon = window.tray().findChild<QSystemTrayIcon*>(QStringLiteral("SysTray"));
    ASSERT_TRUE(waitUntil([&] { return mappedOnScreen(window); }));
    QRect place;
    ASSERT_TRUE(waitUntil([&] { return (place = icon->geometry()).isValid(); }));
    const auto clickIcon = [&] {
        // Two clicks in quick succession would be a double click.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        ASSERT_EQ(runTool({ QStringLiteral("mousemove"), QString::number(place.center().x()),
                      QString::number(place.center().y()), QStringLiteral("click"), QStringLiteral("1") }),
            0);
    };
    const auto shown = [&] { return mappedOnScreen(window) && window.isVisible() && !window.isMinimized(); };
    const QString id = QString::number(window.winId());

    // Minimized by the face's button.
    window.Flash_FSCommand(QStringLiteral("IDC_FS_Minimize"), {});
    ASSERT_TRUE(waitUntil([&] { return !mappedOnScreen(window); }));
    clickIcon();
    EXPECT_TRUE(waitUntil(shown)) << "not back from minimized";

    // Shown: a click puts it in the tray, the next brings it back.
    clickIcon();
    EXPECT_TRUE(waitUntil([&] { return !window.isVisible() && !mappedOnScreen(window); }));
    clickIcon();
    EXPECT_TRUE(waitUntil(shown)) << "not back from the tray";

    // Minimized and restored by the window manager behind the program's back, then put in
    // the tray by the face's button.
    runTool({ QStringLiteral("windowminimize"), id });
    ASSERT_TRUE(waitUntil([&] { return !mappedOnScreen(window); }));
    runTool({ QStringLiteral("windowmap"), id });
    runTool({ QStringLiteral("windowactivate"), id });
    waitUntil([&] { return mappedOnScreen(window); });
    window.Flash_FSCommand(QStringLiteral("IDC_FS_Tray"), {});
    ASSERT_TRUE(waitUntil([&] { return !mappedOnScreen(window); }));
    clickIcon();
    EXPECT_TRUE(waitUntil(shown)) << "not back after the window manager restored it";

    // The menu's entry, from minimized.
    window.Flash_FSCommand(QStringLiteral("IDC_FS_Minimize"), {});
    ASSERT_TRUE(waitUntil([&] { return !mappedOnScreen(window); }));
    window.menu().mnuTarvik()->trigger();
    EXPECT_TRUE(waitUntil(shown)) << "not back through the menu";
}

// On a real X display, where Qt asks the session bus about the desktop: the program ended as a
// logout ends it leaves nothing that the leak check of a sanitizer build reports.
TEST(ShellOnTheDesktop, TheProgramEndsCleanlyWhenTheSystemAsksItTo)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=1"));
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("runtime"))));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // No clipboard agent, which would outlive a program that died.
    QSettings(home.filePath(QStringLiteral("config/Quillon Tarvik/Settings.conf")), QSettings::IniFormat)
        .setValue(QStringLiteral("URL Mon"), QStringLiteral("False"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TARVIK_PROGRAM_DIR "/tarvik"), {});
    ASSERT_TRUE(program.waitForStarted());
    const QString channel = home.filePath(QStringLiteral("runtime/tarvik/name-Tarvik"));
    for (int i = 0; i < 400 && !QFile::exists(channel); ++i)
        QTest::qWait(25);
    ASSERT_TRUE(QFile::exists(channel));
    QTest::qWait(300);

    program.terminate();
    ASSERT_TRUE(program.waitForFinished(20000));
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_FALSE(errors.contains(QLatin1String("LeakSanitizer"))) << errors.toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

} // namespace
