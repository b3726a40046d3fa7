// Runs widget and face tests inside a QApplication, on the platform that CTest
// chooses (offscreen), so that views, delegates and QQuickWidgets work as in
// the program.
#include <QApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

// Qt 6.4 keeps the images of a QQuickWidget's scene (its pixmap cache and the
// textures made from it) past the widget's end, on the software renderer as on
// the others; LeakSanitizer would count them against each test. On a real X
// display, Qt's D-Bus thread keeps a read buffer of libdbus to the end.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:QQuickPixmap::load\n"
           "leak:QSGRenderContext::textureForFactory\n"
           "leak:libdbus-1.so\n";
}

// Qt is built without frame pointers: only the slow unwinder reaches the Qt
// frames that the suppressions name.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

int main(int argc, char** argv)
{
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
