// The window's list survives a close and a crash: the real window offscreen,
// its list kept in the temporary home's data folder.
#include "listview/DownloadGrid.h"
#include "listview/DownloadListController.h"
#include "queue/ListStore.h"
#include "shell/FlashHost.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/TestFiles.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QQuickItem>
#include <QTest>
#include <gmock/gmock.h>

namespace {

using ::testing::HasSubstr;

const std::string Address = "http://www.youtube.com/watch?v=kept";

using KeptListTest = ShellTest;

std::vector<std::string> addressesOf(const DownloadList& list)
{
    std::vector<std::string> result;
    for (const DownloadItem& item : list.items())
        result.push_back(item.Video_URL);
    return result;
}

// A list as a window left it: one done, one half way through its transfer, one waiting.
void fill(frmMain& window)
{
    window.addAddresses({ QString::fromStdString(Address + "1"), QString::fromStdString(Address + "2"),
        QString::fromStdString(Address + "3") });
    window.list().setStatus(0, "Complete");
    window.list().setFileName(0, "one.flv");
    window.list().setFileSize(0, "1.5 MB");
    window.list().setStatus(1, "45");
}

void expectRestored(frmMain& window)
{
    ASSERT_EQ(addressesOf(window.list()),
        (std::vector<std::string> { Address + "1", Address + "2", Address + "3" }));
    EXPECT_EQ(window.list().at(0).statusText(), "Complete");
    EXPECT_EQ(window.list().at(0).FileName, "one.flv");
    EXPECT_EQ(window.list().at(0).FileSize, "1.5 MB");
    // Cut short: the next run takes it again.
    EXPECT_EQ(window.list().at(1).statusText(), "Cancelled");
    EXPECT_EQ(window.list().at(2).statusText(), "Waiting");
    EXPECT_EQ(window.view().grid()->model()->rowCount(), 3);
}

TEST_F(KeptListTest, theListComesBackAfterAClose)
{
    frmMain& first = start();
    fill(first);
    first.Flash_FSCommand(QStringLiteral("IDC_FS_Close"), {});
    ASSERT_TRUE(first.ended());
    m_window.reset();

    expectRestored(start());
    EXPECT_EQ(faceVariable("statusText"), "");
}

TEST_F(KeptListTest, theListComesBackAfterACrash)
{
    frmMain& first = start();
    fill(first);
    // Written within a second, with no shutdown to write it.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return first.store().writes() > 0 && !first.store().writePending(); }, 3000));
    m_window.reset();

    expectRestored(start());
}

TEST_F(KeptListTest, addressesOfTheNewStartComeAfterTheKeptOnesAndNoneTwice)
{
    frmMain& first = start();
    fill(first);
    first.terminate();
    m_window.reset();

    frmMain& window = start();
    // As the command line's addresses, and the clipboard's first look, reach the window.
    window.addAddresses({ QString::fromStdString(Address + "2"), QString::fromStdString(Address + "4") });
    EXPECT_EQ(addressesOf(window.list()),
        (std::vector<std::string> { Address + "1", Address + "2", Address + "3", Address + "4" }));
}

TEST_F(KeptListTest, anUnreadableListIsSetAsideAndTheWindowStartsAndSaysSo)
{
    const QString folder = m_home.filePath(QStringLiteral("data/Quillon Tarvik"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/list.json"), QByteArray("{\"format\": garbage")));

    frmMain& window = start();

    EXPECT_TRUE(window.list().IsListEmpty());
    EXPECT_THAT(faceVariable("statusText"), HasSubstr("could not be read"));
    EXPECT_EQ(readFile(folder + QStringLiteral("/list.json.broken")), "{\"format\": garbage");
    // And the window works as ever.
    window.addAddresses({ QString::fromStdString(Address) });
    EXPECT_EQ(window.list().count(), 1);
}

// Where the list cannot be written the window says so in its status line, not on stderr only.
TEST_F(KeptListTest, aListThatCannotBeSavedIsSaidInTheStatusLine)
{
    const QString folder = m_home.filePath(QStringLiteral("data/Quillon Tarvik"));
    frmMain& window = start();
    // The folder goes, and a file takes its place, while the window runs.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(writeFile(folder, QByteArray("not a folder")));

    window.addAddresses({ QString::fromStdString(Address) });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.store().writePending(); }, 3000));

    EXPECT_EQ(faceVariable("statusText"),
        "The download list could not be saved: " + folder.toStdString() + " is not a folder of this user's");
}

} // namespace
