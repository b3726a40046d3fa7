// Runs widget and face tests inside a QApplication, on the platform that CTest
// chooses (offscreen), so that views, delegates and QQuickWidgets work as in
// the program.
#include <QApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
