// A face that cannot be shown is an error that names it, never a blank window.

#include "shell/SysTray.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/TestFiles.h"

#include <QSystemTrayIcon>

namespace {

struct BrokenFace {
    const char* name;
    const char* text; // nullptr: no face at all
    const char* reason;
};

class ShellBrokenFaceTest : public ShellTest, public ::testing::WithParamInterface<BrokenFace> { };

TEST_P(ShellBrokenFaceTest, IsAnErrorNamingTheFileNotABlankWindow)
{
    QTemporaryDir program;
    if (GetParam().text) {
        ASSERT_TRUE(writeFile(program.filePath(QStringLiteral("Main.qml")), GetParam().text));
    }
    auto window = makeWindow(program.path());

    QString error;
    EXPECT_FALSE(window->Load(error));
    EXPECT_TRUE(error.contains(program.filePath(QStringLiteral("Main.qml")))) << error.toStdString();
    EXPECT_TRUE(error.contains(QString::fromLatin1(GetParam().reason))) << error.toStdString();
    EXPECT_TRUE(m_monitor.calls.empty());
    // While the error shows, the tray offers no way to a blank window.
    EXPECT_FALSE(window->tray().intray());
    emit window->tray()
        .findChild<QSystemTrayIcon*>(QStringLiteral("SysTray"))
        ->activated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(window->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Faces, ShellBrokenFaceTest,
    ::testing::Values(BrokenFace { "Missing", nullptr, "missing" },
        BrokenFace { "Syntax", "import QtQuick\nItem { width: 630; height: \n", "Expected token" },
        BrokenFace { "NoCommands", "import QtQuick\nItem { width: 630; height: 535 }\n", "fsCommand" },
        BrokenFace { "NoGridPlace",
            "import QtQuick\nItem { width: 630; height: 535; signal fsCommand(string command, string args) "
            "}\n",
            "gridPlace" }),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace
