// The face's commands, as the face raises them: the views, the address field, the list
// buttons, the folder chooser, the switches, the window's own buttons.

#include "listview/DownloadGrid.h"
#include "listview/DownloadListController.h"
#include "shell/FlashHost.h"
#include "shell/SysTray.h"
#include "shell/WindowScreen.h"
#include "shell/frmMenu.h"
#include "shell/modhook.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/TestFiles.h"

#include <QAction>
#include <QDir>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

namespace {

using ShellCommandTest = ShellTest;

TEST_F(ShellCommandTest, UnknownAndWrongCaseCommandsDoNothing)
{
    frmMain& window = start();
    for (const char* command : { "idc_fs_close", "IDC_FS_CLOSE", "IDC_FS_Close ", "", "IDC_FS_Nothing" })
        window.Flash_FSCommand(QString::fromLatin1(command), QString());
    EXPECT_FALSE(window.ended());
    EXPECT_EQ(m_monitor.calls.size(), 1u);
}

TEST_F(ShellCommandTest, ViewsMoveTheGridAndTheSliderLeavesTheView)
{
    frmMain& window = start();
    QWidget* grid = window.view().grid();

    window.Flash_FSCommand(QStringLiteral("IDC_FS_About"), {});
    EXPECT_FALSE(grid->isVisible());
    EXPECT_EQ(window.screen().CurrentView(), "About");

    window.Flash_FSCommand(QStringLiteral("IDC_FS_Download"), {});
    EXPECT_TRUE(grid->isVisible());
    EXPECT_EQ(window.screen().CurrentView(), "Download");
    EXPECT_EQ(window.children().indexOf(grid), window.children().size() - 1) << "the grid lies in front";

    window.Flash_FSCommand(QStringLiteral("IDC_FS_Slider"), {});
    EXPECT_FALSE(grid->isVisible());
    EXPECT_EQ(window.screen().CurrentView(), "Download");
}

TEST_F(ShellCommandTest, AddReadsTheAddressFieldAndKeepsItsBlanks)
{
    frmMain& window = start();
    struct Case {
        std::string typed;
        bool added;
    };
    for (const Case& c : { Case { "   ", false }, Case { "", false }, Case { " \t ", false },
             Case { "  " + Supported + " ", true }, Case { "not an address", true } }) {
        window.SetMovieVariable("_root.video_url", c.typed);
        const int before = window.list().count();
        window.Flash_FSCommand(QStringLiteral("IDC_FS_addDownloadURL"), {});
        EXPECT_EQ(window.list().count(), before + (c.added ? 1 : 0)) << c.typed;
        if (c.added) {
            EXPECT_EQ(window.list().at(before).Video_URL, c.typed);
        }
    }
    EXPECT_EQ(window.list().at(1).statusText(), "Link is not supported");
    EXPECT_EQ(window.view().grid()->model()->rowCount(), 2);
}

TEST_F(ShellCommandTest, TheFacesAddButtonAddsWhatWasTyped)
{
    frmMain& window = start();
    QQuickItem* field = window.flash().rootObject()->findChild<QQuickItem*>(QStringLiteral("addressField"));
    ASSERT_NE(field, nullptr);
    field->forceActiveFocus();
    QTest::keyClicks(&window.flash(), QString::fromStdString(Supported));
    EXPECT_EQ(faceVariable("video_url"), Supported);

    clickFace(window, "addButton");

    EXPECT_EQ(addresses(window.list()), std::vector<std::string> { Supported });
}

TEST_F(ShellCommandTest, AnAddressAlreadyListedSaysSoInTheStatusLine)
{
    frmMain& window = start();
    EXPECT_EQ(faceVariable("statusText"), "");
    for (int i = 0; i < 2; ++i) {
        window.SetMovieVariable("_root.video_url", Supported);
        window.Flash_FSCommand(QStringLiteral("IDC_FS_addDownloadURL"), {});
    }
    EXPECT_EQ(window.list().count(), 1);
    EXPECT_EQ(faceVariable("statusText"), "Already in the list");
    QQuickItem* line = window.flash().rootObject()->findChild<QQuickItem*>(QStringLiteral("statusText"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->property("text").toString(), QStringLiteral("Already in the list"));
    // Briefly: the line has its own words again after a few seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return faceVariable("statusText").empty(); }, 8000));
}

// A second start's addresses come as one batch: listed together, the ones beyond the full
// list counted in the status line, nothing at all once the shutdown has begun.
TEST_F(ShellCommandTest, HandedOverAddressesAreListedAsOneBatch)
{
    frmMain& window = start();
    QStringList batch;
    for (int i = 0; i < DownloadList::MaxItems + 5; ++i)
        batch << QString::fromStdString(Supported + std::to_string(i));
    window.addAddresses(batch);

    EXPECT_EQ(window.list().count(), DownloadList::MaxItems);
    EXPECT_EQ(window.view().grid()->model()->rowCount(), DownloadList::MaxItems);
    EXPECT_EQ(faceVariable("statusText"), "5 addresses were left out: the list holds at most 32767 items");

    window.terminate();
    window.list().RemoveItem(1);
    window.addAddresses({ QStringLiteral("http://www.youtube.com/watch?v=late") });
    EXPECT_FALSE(window.list().contains("http://www.youtube.com/watch?v=late"));
}

TEST_F(ShellCommandTest, ListCommandsActOnTheGrid)
{
    frmMain& window = start();
    for (const char* id : { "a", "b", "c" }) {
        window.SetMovieVariable("_root.video_url", Supported + id);
        window.Flash_FSCommand(QStringLiteral("IDC_FS_addDownloadURL"), {});
    }
    window.view().grid()->setFocus();
    window.view().grid()->selectionModel()->select(
        window.view().grid()->model()->index(2, 1), QItemSelectionModel::ClearAndSelect);
    window.Flash_FSCommand(QStringLiteral("IDC_FS_moveUp"), {});
    EXPECT_EQ(addresses(window.list()),
        (std::vector<std::string> { Supported + "a", Supported + "c", Supported + "b" }));

    window.Flash_FSCommand(QStringLiteral("IDC_FS_selectAllD"), {});
    window.Flash_FSCommand(QStringLiteral("IDC_FS_removeSelectedD"), {});
    EXPECT_TRUE(window.list().IsListEmpty());
}

TEST_F(ShellCommandTest, BrowseShowsAndStoresTheChosenFolder)
{
    frmMain& window = start();
    m_nextFolder = m_home.filePath(QStringLiteral("picked"));
    window.Flash_FSCommand(QStringLiteral("ID_FS_downloadBrowse"), {});

    EXPECT_EQ(m_browseTitles,
        std::vector<QString> {
            QStringLiteral("Please select the desired Download directory then press Ok.") });
    EXPECT_EQ(faceVariable("download_dir"), m_nextFolder.toStdString());
    EXPECT_EQ(storedSetting(QStringLiteral("Download Dir")), m_nextFolder);
    EXPECT_EQ(storedSetting(QStringLiteral("URL Mon")), QStringLiteral("True"));
    EXPECT_EQ(window.runner().DownloadFolder(), m_nextFolder.toStdString());
}

TEST_F(ShellCommandTest, CancelledBrowseStillStoresBothSettingsUnchanged)
{
    frmMain& window = start();
    m_nextFolder.clear();
    window.Flash_FSCommand(QStringLiteral("ID_FS_downloadBrowse"), {});

    EXPECT_EQ(storedSetting(QStringLiteral("Download Dir")),
        QDir::homePath() + QStringLiteral("/Downloaded Videos"));
    EXPECT_EQ(storedSetting(QStringLiteral("URL Mon")), QStringLiteral("True"));
}

TEST_F(ShellCommandTest, AShutdownWhileTheChooserIsOpenStoresNothing)
{
    storeSetting(QStringLiteral("URL Mon"), QStringLiteral("True"));
    storeSetting(QStringLiteral("Download Dir"), QStringLiteral("/srv/videos"));
    frmMain& window = start();
    m_nextFolder = m_home.filePath(QStringLiteral("picked"));
    // The tray's Exit, chosen while the chooser is open.
    m_onBrowse = [&] {
        window.menu().mnuExit()->trigger();
        QSignalSpy fired(&window.tmrend(), &QTimer::timeout);
        fired.wait(1000);
    };

    window.Flash_FSCommand(QStringLiteral("ID_FS_downloadBrowse"), {});

    EXPECT_TRUE(window.ended());
    EXPECT_EQ(storedSetting(QStringLiteral("URL Mon")), QStringLiteral("True"));
    EXPECT_EQ(storedSetting(QStringLiteral("Download Dir")), QStringLiteral("/srv/videos"));
}

TEST_F(ShellCommandTest, TheMonitoringBoxSwitchesTheAgentAndStoresIt)
{
    frmMain& window = start();
    clickFace(window, "monitorCheck");
    ASSERT_EQ(m_monitor.calls.size(), 2u);
    EXPECT_FALSE(m_monitor.calls[1].bState);
    EXPECT_FALSE(window.settings().MonitorOn());
    EXPECT_EQ(storedSetting(QStringLiteral("URL Mon")), QStringLiteral("False"));

    window.Flash_FSCommand(QStringLiteral("ID_FS_autoDownloadCheck"), {});
    EXPECT_TRUE(m_monitor.calls.back().bState);
    EXPECT_EQ(storedSetting(QStringLiteral("URL Mon")), QStringLiteral("True"));
}

TEST_F(ShellCommandTest, TheAnySiteSwitchShowsTheSettingTakesOtherSitesAndStoresIt)
{
    storeSetting(QStringLiteral("Any Site"), QStringLiteral("True"));
    storeSetting(QStringLiteral("User Agent"), QStringLiteral("Mine/3"));
    frmMain& window = start();
    EXPECT_EQ(faceVariable("anySite_CB"), "1");
    EXPECT_TRUE(window.runner().anySite());

    clickFace(window, "anySiteCheck");
    EXPECT_EQ(faceVariable("anySite_CB"), "0");
    EXPECT_FALSE(window.runner().anySite());
    EXPECT_EQ(storedSetting(QStringLiteral("Any Site")), QStringLiteral("False"));
    // Off, an address of no known service is not supported, and the status line says what would take it.
    window.commands().AddUrlToList("http://video.example.org/watch/1");
    EXPECT_EQ(window.list().at(0).statusText(), "Link is not supported");
    EXPECT_NE(faceVariable("statusText").find("Find videos on other sites"), std::string::npos)
        << faceVariable("statusText");

    clickFace(window, "anySiteCheck");
    EXPECT_EQ(storedSetting(QStringLiteral("Any Site")), QStringLiteral("True"));
    // Once on, the line no longer tells the user to turn it on.
    EXPECT_EQ(faceVariable("statusText").find("Find videos on other sites"), std::string::npos)
        << faceVariable("statusText");
    window.commands().AddUrlToList("http://video.example.org/watch/2");
    EXPECT_EQ(window.list().at(1).statusText(), "Waiting");
}

TEST_F(ShellCommandTest, TheProxyFieldSetsTheProxySettingAndNeverSavesItsPassword)
{
    storeSetting(QStringLiteral("Proxy"), QStringLiteral("system"));
    frmMain& window = start();
    EXPECT_EQ(faceVariable("proxy"), "system");

    clickFace(window, "proxyButton");
    QQuickItem* field = window.flash().rootObject()->findChild<QQuickItem*>(QStringLiteral("proxyField"));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasActiveFocus(); }, 2000));
    QTest::keyClicks(&window.flash(), QStringLiteral("http://alice:s3cret@proxy.example:3128"));
    QTest::keyClick(&window.flash(), Qt::Key_Return);

    EXPECT_EQ(storedSetting(QStringLiteral("Proxy")), QStringLiteral("http://alice@proxy.example:3128"));
    EXPECT_EQ(faceVariable("proxy"), "http://alice:***@proxy.example:3128");
    EXPECT_EQ(faceVariable("statusText"), "The proxy's password is used until Tarvik ends; it is not saved");
    const auto saved = readFile(m_home.filePath(QStringLiteral("config/Quillon Tarvik/Settings.conf")));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->find("s3cret"), std::string::npos);

    // What the field shows, given back as it is, keeps the password; no address is refused.
    window.SetMovieVariable("_root.proxy", "http://alice:***@proxy.example:3128");
    window.Flash_FSCommand(QStringLiteral("ID_FS_proxy"), {});
    EXPECT_EQ(faceVariable("proxy"), "http://alice:***@proxy.example:3128");
    window.SetMovieVariable("_root.proxy", "ftp://proxy.example");
    window.Flash_FSCommand(QStringLiteral("ID_FS_proxy"), {});
    EXPECT_EQ(faceVariable("proxy"), "http://alice:***@proxy.example:3128");
    EXPECT_EQ(storedSetting(QStringLiteral("Proxy")), QStringLiteral("http://alice@proxy.example:3128"));

    window.SetMovieVariable("_root.proxy", "");
    window.Flash_FSCommand(QStringLiteral("ID_FS_proxy"), {});
    EXPECT_EQ(faceVariable("proxy"), "");
    EXPECT_EQ(storedSetting(QStringLiteral("Proxy")), QString());
}

TEST_F(ShellCommandTest, TheSettingsCardsFieldsAreNotHiddenUnderTheList)
{
    // The grid is a widget over the face: a field drawn where it lies would be hidden under it.
    frmMain& window = start();
    QWidget& grid = *window.view().grid();
    for (const char* button : { "speedLimitButton", "proxyButton" }) {
        SCOPED_TRACE(button);
        const QString name
            = QString::fromLatin1(button).replace(QStringLiteral("Button"), QStringLiteral("Popup"));
        QObject* popup = window.flash().rootObject()->findChild<QObject*>(name);
        ASSERT_NE(popup, nullptr);
        clickFace(window, button);
        ASSERT_TRUE(QTest::qWaitFor([&] { return popup->property("opened").toBool(); }, 2000));
        const auto* content = qvariant_cast<QQuickItem*>(popup->property("contentItem"));
        ASSERT_NE(content, nullptr);
        const QRect shown = content->mapRectToScene(content->boundingRect()).toAlignedRect();
        EXPECT_FALSE(grid.isVisible() && grid.geometry().intersects(shown))
            << "the field at " << shown.y() << ".." << shown.bottom() << ", the list at "
            << grid.geometry().y() << ".." << grid.geometry().bottom();

        QTest::keyClick(&window.flash(), Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !popup->property("opened").toBool(); }, 2000));
        // Closed, the list is back where it was.
        EXPECT_TRUE(grid.isVisible());
        EXPECT_EQ(window.flash().rootObject()->property("shownView").toString(), QStringLiteral("Download"));
    }
}

TEST_F(ShellCommandTest, StartWaitsForTheTimerAndWarnsOfAnEmptyList)
{
    frmMain& window = start();
    window.Flash_FSCommand(QStringLiteral("IDC_FS_startDownload"), {});
    EXPECT_TRUE(window.runner().tmrDownload().isActive());
    EXPECT_TRUE(m_prompt.asked().empty()) << "the command returns before the toggle runs";

    QSignalSpy fired(&window.runner().tmrDownload(), &QTimer::timeout);
    ASSERT_TRUE(fired.wait(1000));
    settle();
    ASSERT_EQ(m_prompt.asked().size(), 1u);
    EXPECT_EQ(m_prompt.asked()[0].text, QStringLiteral("Please add video URL's first."));
    EXPECT_EQ(faceVariable("startDownload"), "1");
}

TEST_F(ShellCommandTest, MinimizeMinimizesAndTrayWithoutATrayHostMinimizesToo)
{
    frmMain& window = start();
    window.Flash_FSCommand(QStringLiteral("IDC_FS_Minimize"), {});
    EXPECT_TRUE(window.isMinimized());

    window.showNormal();
    settle();
    ASSERT_FALSE(SysTray::hostAvailable()) << "the offscreen platform has no notification area";
    window.Flash_FSCommand(QStringLiteral("IDC_FS_Tray"), {});
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isMinimized());
    // Where the desktop does not minimize either, the status line says why the window stays.
    EXPECT_NE(faceVariable("statusText").find("No notification area"), std::string::npos)
        << faceVariable("statusText");
}

TEST_F(ShellCommandTest, CloseEndsOnceAndTellsTheAgentToExit)
{
    frmMain& window = start();
    window.Flash_FSCommand(QStringLiteral("IDC_FS_Close"), {});
    EXPECT_TRUE(window.ended());
    EXPECT_EQ(m_quits, 1);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.hooks().installed());
    EXPECT_FALSE(window.menuLoaded());
    ASSERT_EQ(m_monitor.calls.size(), 2u);
    EXPECT_FALSE(m_monitor.calls[1].bState);
    // Monitoring goes off in memory only.
    EXPECT_FALSE(window.settings().MonitorOn());
    EXPECT_FALSE(settingsFileExists());

    window.Flash_FSCommand(QStringLiteral("IDC_FS_Close"), {});
    window.Flash_FSCommand(QStringLiteral("ID_FS_autoDownloadCheck"), {});
    EXPECT_EQ(m_monitor.calls.size(), 2u) << "no command is handled after the end";
    EXPECT_EQ(m_quits, 1);
}

TEST_F(ShellCommandTest, TheWindowSystemsCloseRunsTheShutdown)
{
    storeSetting(QStringLiteral("URL Mon"), QStringLiteral("False"));
    frmMain& window = start();
    EXPECT_FALSE(window.close()) << "the window stays until the shutdown has run";
    EXPECT_TRUE(window.ended());
    ASSERT_EQ(m_monitor.calls.size(), 1u) << "monitoring off still tells an agent to exit";
    EXPECT_FALSE(m_monitor.calls[0].bState);
}

} // namespace
