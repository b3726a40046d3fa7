// From the list to the file: a Complete item's file opened by a double click
// or Enter, shown in the file manager, its video's address copied, and failed
// items tried again, in the real window.

#include "shell/ItemActions.h"

#include "listview/DownloadGrid.h"
#include "listview/DownloadListController.h"
#include "listview/RowMenu.h"
#include "shell/WindowScreen.h"
#include "tests/shell/DesktopServices.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestFiles.h"
#include "tests/support/VideoPages.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// Drives the actions on list items through a running frmMain. A test puts rows in the list with
// the name and status it needs, writes matching files under the temporary home, then acts by
// mouse, key, menu, command or a direct call. The outcome is read from m_opened, the status line,
// the list or the grid. m_opened keeps growing within a test, so later expectations count the
// earlier entries too. Tests that need a session bus set m_bus before they start the window.
class ItemActionsTest : public ShellTest {
protected:
    // folder() is only a path under m_home, so the directory is created here; tests write files
    // and links into it straight afterwards.
    frmMain& startWithFolder()
    {
        frmMain& window = start();
        window.settings().ChooseDownloadFolder(folder());
        QDir().mkpath(folder());
        return window;
    }
    QString folder() const { return m_home.filePath(QStringLiteral("videos")); }
    QString file(const QString& name) const { return folder() + u'/' + name; }
    // An item of that name and status, its row in the grid.
    void addItem(frmMain& window, const std::string& name, const std::string& status)
    {
        // The current count goes into the address, so the rows of one test differ: the first gets
        // /v/0, the second /v/1.
        window.list().AddItem(
            "http://www.putfile.com/v/" + std::to_string(window.list().count()), name, status, "1 KB");
        // The item went straight into the list, so the view is refreshed here before a test asks
        // the grid for the new row.
        window.view().refreshList();
        settle();
    }
    QPoint cellCentre(frmMain& window, int row, int column)
    {
        // visualRect() answers in viewport coordinates, so the point fits events sent to the
        // viewport and must be mapped from the viewport, not the grid.
        DownloadGrid& grid = *window.view().grid();
        return grid.visualRect(grid.model()->index(row, column)).center();
    }
    void doubleClick(frmMain& window, int row, int column)
    {
        QWidget* viewport = window.view().grid()->viewport();
        const QPoint point = cellCentre(window, row, column);
        // A plain click on the same point goes before the double click, as with a real mouse, so
        // whatever a single click sets off is in play too.
        QTest::mousePress(viewport, Qt::LeftButton, {}, point);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, point);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, point);
        settle();
    }
    // Whether a file name is being edited in place.
    static bool editing(frmMain& window)
    {
        // The search goes through all descendants, because an item view parents its editors to the
        // viewport. A closed editor can linger hidden until it is deleted, hence the test for
        // visibility.
        for (const QLineEdit* editor : window.view().grid()->findChildren<QLineEdit*>()) {
            if (editor->isVisible())
                return true;
        }
        return false;
    }
    // Lets the bus carry the calls and their answers.
    static void waitFor(const std::function<bool()>& done)
    {
        // Gives up silently after 200 rounds of 10 ms, about two seconds, so the expectation after
        // the call is what reports a failure. Nothing is waited for if the condition already
        // holds.
        for (int i = 0; i < 200 && !done(); ++i)
            QTest::qWait(10);
    }
};

TEST_F(ItemActionsTest, ADoubleClickOrEnterOnACompleteRowOpensItsFile)
{
    frmMain& window = startWithFolder();
    writeFile(file(QStringLiteral("clip one.flv")), "video");
    addItem(window, "clip one.flv", "Complete");

    doubleClick(window, 0, 1);
    ASSERT_THAT(m_opened, ElementsAre(QUrl::fromLocalFile(file(QStringLiteral("clip one.flv")))));
    // On the file name too, which a Complete item renames with F2 then.
    doubleClick(window, 0, 2);
    EXPECT_EQ(m_opened.size(), 2u);
    EXPECT_FALSE(editing(window));

    DownloadGrid& grid = *window.view().grid();
    grid.setFocus();
    // The key acts on the current cell, so that is set first. Column 3 is neither of the two
    // clicked, and the opened count goes from 2 to 3.
    grid.setCurrentIndex(grid.model()->index(0, 3));
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(m_opened.size(), 3u);
}

TEST_F(ItemActionsTest, ADoubleClickOnTheNameOfAnItemNotCompleteEditsIt)
{
    frmMain& window = startWithFolder();
    addItem(window, "clip.flv", "Waiting");
    addItem(window, "other.flv", "ERROR");

    doubleClick(window, 0, 2);
    EXPECT_TRUE(editing(window));
    // The editor has the focus, not the grid, so Escape goes to the focus widget; it ends the edit
    // before the next row is tried.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    doubleClick(window, 1, 1);

    EXPECT_THAT(m_opened, IsEmpty());
}

// What is opened is the plain file that was downloaded, in the download folder, or nothing.
TEST_F(ItemActionsTest, OpenRefusesWhatIsNotTheDownloadedFile)
{
    frmMain& window = startWithFolder();
    // This file really exists outside the download folder, so neither the link to it nor the "../"
    // name can be refused merely for a missing target.
    writeFile(m_home.filePath(QStringLiteral("elsewhere.flv")), "not in the folder");
    ASSERT_TRUE(
        QFile::link(m_home.filePath(QStringLiteral("elsewhere.flv")), file(QStringLiteral("link.flv"))));
    writeFile(file(QStringLiteral("run.flv")), "#!/bin/sh\n");
    QFile::setPermissions(
        file(QStringLiteral("run.flv")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(file(QStringLiteral("folder.flv")));
    struct Case {
        std::string name;
        std::string said;
    };
    const Case cases[] = {
        { "gone.flv", "is no longer in the download folder" },
        { "link.flv", "is not opened" },
        { "run.flv", "is not opened" },
        { "folder.flv", "is not opened" },
        { "../elsewhere.flv", "names no file in the download folder" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        addItem(window, c.name, "Complete");
        // Each case adds one row and none is removed, so the item just added is the last one.
        window.itemActions().open(window.list().count() - 1);
        EXPECT_THAT(window.screen().shownStatus(), HasSubstr(c.said));
    }
    EXPECT_THAT(m_opened, IsEmpty());
}

TEST_F(ItemActionsTest, AFileThatNoProgramOpensIsSaidSo)
{
    frmMain& window = startWithFolder();
    writeFile(file(QStringLiteral("clip.flv")), "video");
    addItem(window, "clip.flv", "Complete");
    // The attempt is still recorded in m_opened; only its answer changes, so the count is 1
    // although nothing opened.
    m_openAnswers = false;

    window.itemActions().open(0);

    EXPECT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(window.screen().shownStatus(), "No program opened \"clip.flv\"");
}

TEST_F(ItemActionsTest, OpenFolderShowsTheFileSelectedInTheFileManager)
{
    SessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << bus.why().toStdString();
    FileManagerService fileManager;
    ASSERT_TRUE(fileManager.serveOn(bus.connect(QStringLiteral("file-manager"))));
    m_bus = bus.connect(QStringLiteral("window"));
    frmMain& window = startWithFolder();
    // The space and the "#" must be escaped in the address handed over, as "clip%20%231.flv"; a
    // bare "#" would start a fragment and cut the name short.
    writeFile(file(QStringLiteral("clip #1.flv")), "video");
    addItem(window, "clip #1.flv", "Complete");
    addItem(window, "waiting.flv", "Waiting");

    window.itemActions().showInFolder(0);
    // A waiting item has no file to select, so the folder itself is shown.
    window.itemActions().showInFolder(1);
    waitFor([&] { return fileManager.calls.size() == 2; });

    EXPECT_THAT(fileManager.calls,
        ElementsAre(QStringLiteral("ShowItems ")
                + QUrl::fromLocalFile(file(QStringLiteral("clip #1.flv"))).toString(QUrl::FullyEncoded),
            QStringLiteral("ShowFolders ") + QUrl::fromLocalFile(folder()).toString(QUrl::FullyEncoded)));
    EXPECT_THAT(m_opened, IsEmpty());
}

TEST_F(ItemActionsTest, WithoutAFileManagerTheFolderIsOpened)
{
    SessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << bus.why().toStdString();
    // The bus is there but no file manager is served on it, so the request fails and the folder is
    // opened instead.
    m_bus = bus.connect(QStringLiteral("window"));
    frmMain& window = startWithFolder();
    writeFile(file(QStringLiteral("clip.flv")), "video");
    addItem(window, "clip.flv", "Complete");

    window.itemActions().showInFolder(0);
    waitFor([&] { return !m_opened.empty(); });
    ASSERT_THAT(m_opened, ElementsAre(QUrl::fromLocalFile(folder())));

    // Nor a program for folders: the status line says so.
    m_openAnswers = false;
    window.itemActions().showInFolder(0);
    // The first opening is still in m_opened, so the second attempt makes the size 2.
    waitFor([&] { return m_opened.size() == 2; });
    EXPECT_THAT(window.screen().shownStatus(), HasSubstr("No file manager showed"));
}

TEST_F(ItemActionsTest, TheVideoAddressCanBeCopiedOnceFound)
{
    LoopbackServer server;
    frmMain& window = startWithFolder();
    window.commands().AddUrlToList(serveVideoPage(server, "found.flv", "video"));
    EXPECT_FALSE(window.itemActions().hasVideoAddress(0));

    // The status is read right after this call with no wait, so the run has to be over when it
    // returns.
    window.runner().ToggleDownloading();
    ASSERT_EQ(window.list().at(0).statusText(), "Complete");

    ASSERT_TRUE(window.itemActions().hasVideoAddress(0));
    window.itemActions().copyVideoAddress(0);
    // The copied address is the video's own on the server, not that of the page that was added.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), server.url("/v/found.flv"));
}

TEST_F(ItemActionsTest, RetryFailedAboveTheListTakesEveryFailedItem)
{
    frmMain& window = startWithFolder();
    addItem(window, "a.flv", "ERROR");
    addItem(window, "b.flv", "Cancelled");
    addItem(window, "Process failed.", "ERROR");
    m_connected = false;

    window.Flash_FSCommand(QStringLiteral("IDC_FS_retryFailed"), {});

    EXPECT_EQ(window.list().at(0).statusText(), "Waiting");
    EXPECT_EQ(window.list().at(1).statusText(), "Cancelled");
    EXPECT_EQ(window.list().at(2).statusText(), "Waiting");
    // The failure text that stood in place of a file name is replaced, so the name is detected
    // afresh.
    EXPECT_EQ(window.list().at(2).FileName, "Waiting (Auto Detect)");
    // The grid shows it at once, and the run is on its way.
    EXPECT_EQ(window.view().grid()->model()->index(0, 3).data().toString(), QStringLiteral("Waiting"));
    EXPECT_TRUE(window.runner().tmrDownload().isActive());
    // Stopped by hand, so that an inactive timer after the second command shows that the command
    // started nothing.
    window.runner().tmrDownload().stop();

    // The statuses are now Waiting, Cancelled and Waiting; with no ERROR left there is nothing to
    // take.
    window.Flash_FSCommand(QStringLiteral("IDC_FS_retryFailed"), {});
    EXPECT_EQ(window.screen().shownStatus(), "No failed item to retry");
    EXPECT_FALSE(window.runner().tmrDownload().isActive());
}

TEST_F(ItemActionsTest, RetryOfOneItemTakesACancelledOneToo)
{
    frmMain& window = startWithFolder();
    addItem(window, "a.flv", "Complete");
    addItem(window, "b.flv", "Cancelled");

    EXPECT_FALSE(window.itemActions().canRetry(0));
    EXPECT_TRUE(window.itemActions().canRetry(1));
    // Both rows are passed, and the Complete one is skipped rather than downloaded again.
    window.itemActions().retry({ 0, 1 });

    EXPECT_EQ(window.list().at(0).statusText(), "Complete");
    EXPECT_EQ(window.list().at(1).statusText(), "Waiting");
    window.runner().tmrDownload().stop();
}

// The row menu's entries and Ctrl+R reach the same actions.
TEST_F(ItemActionsTest, TheRowMenuAndItsKeysReachTheActions)
{
    frmMain& window = startWithFolder();
    writeFile(file(QStringLiteral("clip.flv")), "video");
    addItem(window, "clip.flv", "Complete");
    addItem(window, "other.flv", "ERROR");
    DownloadGrid& grid = *window.view().grid();
    // The entry is given as a pointer to a RowMenu accessor, so one helper makes the row current,
    // opens the menu on it, triggers the entry and hides the menu before the next choice.
    const auto choose = [&](int row, QAction* (RowMenu::*entry)() const) {
        grid.setCurrentIndex(grid.model()->index(row, 1));
        window.view().openRowMenu(grid.viewport()->mapToGlobal(cellCentre(window, row, 1)));
        (window.view().rowMenu().*entry)()->trigger();
        window.view().rowMenu().hide();
        settle();
    };

    choose(0, &RowMenu::open);
    choose(0, &RowMenu::openFolder);
    // This test sets no bus, so showing the folder ends in opening it: m_opened holds the file
    // first, then the folder.
    EXPECT_THAT(m_opened,
        ElementsAre(QUrl::fromLocalFile(file(QStringLiteral("clip.flv"))), QUrl::fromLocalFile(folder())));

    grid.setFocus();
    grid.setCurrentIndex(grid.model()->index(1, 3));
    QTest::keyClick(&grid, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(window.list().at(1).statusText(), "Waiting");
    window.runner().tmrDownload().stop();
}

} // namespace
