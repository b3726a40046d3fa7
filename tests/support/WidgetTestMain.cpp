// Runs widget and face tests inside a QApplication, on the platform that CTest
// chooses (offscreen), so that views, delegates and QQuickWidgets work as in
// the program. Built with TARVIK_TEST_DESKTOP (tarvik_add_test(... DESKTOP)),
// it first starts a desktop of the test's own: a private X display with
// openbox as its window manager and trayer as its notification area.
#include "platform/LeakSuppressions.h"

#include <QApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

#ifdef TARVIK_TEST_DESKTOP
#include "tests/support/XvfbDisplay.h"

#include <QProcess>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// The display and the desktop's programs on it; they end before the display.
struct TestDesktop {
    XvfbDisplay display;
    QProcess windowManager;
    QProcess trayHost;

    bool start()
    {
        if (!display.isRunning())
            return false;
        qputenv("DISPLAY", display.display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
        windowManager.start(QStringLiteral("openbox"), {});
        trayHost.start(QStringLiteral("trayer"),
            { QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                QStringLiteral("--width"), QStringLiteral("120"), QStringLiteral("--height"),
                QStringLiteral("24") });
        // A window shown before the window manager runs is not managed: no minimizing, no moves.
        return windowManager.waitForStarted() && trayHost.waitForStarted()
            && display.waitForWindowManager(std::chrono::seconds(20));
    }

    ~TestDesktop()
    {
        for (QProcess* program : { &trayHost, &windowManager }) {
            program->terminate();
            program->waitForFinished(5000);
        }
    }
};

bool listingTests(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return true;
    }
    return false;
}

} // namespace
#endif

int main(int argc, char** argv)
{
#ifdef TARVIK_TEST_DESKTOP
    // Listing the tests needs no desktop.
    std::optional<TestDesktop> desktop;
    if (!listingTests(argc, argv)) {
        desktop.emplace();
        if (!desktop->start()) {
            std::fprintf(stderr, "no desktop for the tests: %s\n", qPrintable(desktop->display.error()));
            return 1;
        }
    }
#endif
    // CTest lists the tests by running the program before it sets their environment: a
    // widget test never needs a display of its own.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
