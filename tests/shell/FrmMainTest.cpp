#include "listview/DownloadGrid.h"
#include "listview/DownloadListController.h"
#include "queue/ItemStatus.h"
#include "settings/FaceVariables.h"
#include "shell/FlashHost.h"
#include "shell/SysTray.h"
#include "shell/WindowScreen.h"
#include "shell/frmMenu.h"
#include "shell/modhook.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestFiles.h"
#include "tests/support/VideoPages.h"
#include "transfer/http/SpeedLimit.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWheelEvent>

namespace {

// Tests append letters or digits to this address to get distinct ones that the program still
// supports.
const std::string Supported = "http://www.youtube.com/watch?v=abc";

// Keeps the list's order, so one comparison checks both which addresses are there and how they are
// arranged.
std::vector<std::string> addresses(const DownloadList& list)
{
    std::vector<std::string> urls;
    for (const DownloadItem& item : list.items())
        urls.push_back(item.Video_URL);
    return urls;
}

// Clicks a control of the face where a person would, through the window.
void clickFace(frmMain& window, const char* objectName)
{
    // Looks the control up by its QML objectName. Its centre is converted to scene coordinates,
    // which are then used as the click's position in the widget. A control that is not found ends
    // this helper, but the calling test goes on to its next check.
    QQuickItem* item = window.flash().rootObject()->findChild<QQuickItem*>(QString::fromLatin1(objectName));
    ASSERT_NE(item, nullptr) << objectName;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&window.flash(), Qt::LeftButton, {}, centre.toPoint());
}

using ShellStartTest = ShellTest;

TEST_F(ShellStartTest, FirstStartMonitorsShowsTheSettingsAndWritesNothing)
{
    frmMain& window = start();

    // Besides the requested state, a recorded call notes how far the window had come at that
    // moment, which makes the order of the start visible.
    ASSERT_EQ(m_monitor.calls.size(), 1u);
    EXPECT_TRUE(m_monitor.calls[0].bState);
    // The settings are loaded after the menu and before the hooks.
    EXPECT_TRUE(m_monitor.calls[0].menuLoaded);
    EXPECT_FALSE(m_monitor.calls[0].hooksInstalled);
    EXPECT_TRUE(window.hooks().installed());
    EXPECT_TRUE(window.tray().intray());
    EXPECT_EQ(window.tray().traytip(), QStringLiteral("Tarvik"));

    EXPECT_EQ(faceVariable("autoToDownloadList_CB"), "1");
    EXPECT_EQ(faceVariable("Download_CB"), "1");
    EXPECT_EQ(faceVariable("Convert_CB"), "1");
    // The face shows the default folder although no settings file exists; the last check makes
    // sure that showing it did not create one.
    EXPECT_EQ(faceVariable("download_dir"), QString(QDir::homePath() + u"/Downloaded Videos").toStdString());
    EXPECT_EQ(faceVariable("aboutTxt"),
        "Version 1.0.0.7\r\nTarvik is an easy to use program to download video files from "
        "google,youtube,iFilm and other video sharing sites to your PC.");
    EXPECT_FALSE(settingsFileExists());
}

TEST_F(ShellStartTest, WindowIsFramelessOfItsOwnSizeWithTheGridOverTheFace)
{
    frmMain& window = start();

    EXPECT_EQ(window.size(), QSize(630, 535));
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tarvik"));
    EXPECT_EQ(window.flash().objectName(), QStringLiteral("Flash"));
    EXPECT_EQ(window.flash().geometry(), QRect(0, 0, 630, 535));
    // The grid's place is given in the window's coordinates. They equal the face's, because the
    // face begins at (0, 0) and fills the window.
    EXPECT_EQ(window.view().grid()->geometry(), QRect(23, 177, 572, 179));
    // The face reports its Download view once loaded, which brings the grid forward.
    EXPECT_TRUE(window.view().grid()->isVisible());
    EXPECT_EQ(window.screen().CurrentView(), "Download");
}

// The About view names the settings file where the store keeps it, not where it usually is.
TEST_F(ShellStartTest, TheAboutViewNamesTheRealSettingsFile)
{
    frmMain& window = start();
    auto* text = window.flash().rootObject()->findChild<QQuickItem*>(QStringLiteral("settingsFileText"));
    ASSERT_NE(text, nullptr);
    const QString file = m_home.filePath(QStringLiteral("config/Quillon Tarvik/Settings.conf"));
    EXPECT_EQ(text->property("text").toString(), QStringLiteral("Settings are kept in %1.").arg(file));
    // Where the file is, the settings are.
    window.settings().ChooseDownloadFolder(m_home.filePath(QStringLiteral("videos")));
    window.settings().SaveSettings();
    EXPECT_TRUE(QFile::exists(file));
}

// Every variable that the program writes or reads is a text property of the face's root.
TEST_F(ShellStartTest, TheFaceHasEveryVariableOfTheProgramsList)
{
    frmMain& window = start();
    for (const char* name : facevariables::All) {
        const std::string_view variable(name);
        ASSERT_TRUE(variable.starts_with("_root.")) << name;
        // name + 6 skips the six characters of "_root." and leaves the bare property name. The
        // assertion before it guarantees that the prefix is there to skip.
        const QVariant value = window.flash().rootObject()->property(name + 6);
        EXPECT_TRUE(value.isValid()) << name;
        // A property of another type, such as int, would be valid and yet fail here, since the
        // variables are exchanged as text.
        EXPECT_EQ(value.metaType(), QMetaType::fromType<QString>()) << name;
    }
}

// The queue tells the window its run states; the window shows each on the face's start
// button and tabs and on the tray menu's entry.
TEST_F(ShellStartTest, TheFaceAndTheTrayEntryShowEachRunState)
{
    struct Step {
        RunState state;
        const char* view;
        const char* startDownload; // with downloadBtn and downloadTab
        const char* caption;
        const char* viewAfter;
    };
    const Step steps[] = {
        { RunState::Running, "Download", "0", "Stop Downloading", "Download" },
        { RunState::Idle, "Download", "1", "Start Downloading", "Download" },
        // A run that begins in the About view brings the Download view forward.
        { RunState::Running, "About", "0", "Stop Downloading", "Download" },
        { RunState::Cancelling, "About", "1", "Start Downloading", "About" },
        // The cancel showed idle already: a run that winds down writes nothing more.
        { RunState::Idle, "About", "", "Start Downloading", "About" },
    };
    frmMain& window = start();
    int number = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(++number);
        if (std::string_view(step.view) != window.screen().CurrentView()) {
            // As the user's click on the tab shows it.
            QMetaObject::invokeMethod(
                window.flash().rootObject(), "showView", Q_ARG(QVariant, QString::fromLatin1(step.view)));
            settle();
            ASSERT_EQ(window.screen().CurrentView(), step.view);
        }
        for (const char* name : { "_root.startDownload", "_root.downloadBtn", "_root.downloadTab" })
            window.flash().SetVariable(name, "");
        window.screen().showRunState(step.state);
        EXPECT_EQ(faceVariable("startDownload"), step.startDownload);
        EXPECT_EQ(faceVariable("downloadBtn"), step.startDownload);
        EXPECT_EQ(faceVariable("downloadTab"), step.startDownload);
        EXPECT_EQ(window.menu().mnuDownload()->text(), QLatin1String(step.caption));
        settle();
        EXPECT_EQ(window.screen().CurrentView(), step.viewAfter);
    }
    // A start refused for an empty list puts the start button back only.
    window.flash().SetVariable("_root.startDownload", "0");
    window.flash().SetVariable("_root.downloadBtn", "");
    window.screen().showStartRefused();
    EXPECT_EQ(faceVariable("startDownload"), "1");
    EXPECT_EQ(faceVariable("downloadBtn"), "");
}

TEST_F(ShellStartTest, StoredSettingsAreLoadedAndMonitoringOffStartsNoAgent)
{
    storeSetting(QStringLiteral("URL Mon"), QStringLiteral("False"));
    storeSetting(QStringLiteral("Download Dir"), m_home.filePath(QStringLiteral("videos")));
    frmMain& window = start();

    // Not even a call with false is made: with monitoring off at the start the agent hears
    // nothing.
    EXPECT_TRUE(m_monitor.calls.empty());
    EXPECT_EQ(faceVariable("autoToDownloadList_CB"), "0");
    EXPECT_EQ(faceVariable("download_dir"), m_home.filePath(QStringLiteral("videos")).toStdString());
    // The folder has to reach the runner as well as the face, or downloads would land somewhere
    // other than shown.
    EXPECT_EQ(window.runner().DownloadFolder(), m_home.filePath(QStringLiteral("videos")).toStdString());
}

TEST_F(ShellStartTest, TheGridWaitsBehindTheFaceUntilTheFaceShowsItsDownloadView)
{
    // Built step by step instead of through start(), so the layers can be examined before settle()
    // lets the face report its first view.
    m_window = makeWindow();
    QString error;
    ASSERT_TRUE(m_window->Load(error)) << error.toStdString();
    m_window->show();
    QWidget* grid = m_window->view().grid();
    // Qt keeps child widgets in stacking order with the topmost last, so a greater index means
    // nearer to the front.
    const QObjectList& layers = m_window->children();
    EXPECT_GT(layers.indexOf(&m_window->flash()), layers.indexOf(grid)) << "the face lies in front at first";
    EXPECT_EQ(m_window->screen().CurrentView(), "");

    settle();
    EXPECT_TRUE(grid->isVisible());
    EXPECT_GT(layers.indexOf(grid), layers.indexOf(&m_window->flash()));
}

struct BrokenFace {
    const char* name;
    const char* text; // nullptr: no face at all
    const char* reason;
};

class ShellBrokenFaceTest : public ShellTest, public ::testing::WithParamInterface<BrokenFace> { };

TEST_P(ShellBrokenFaceTest, IsAnErrorNamingTheFileNotABlankWindow)
{
    // Takes the place of the program's folder. With a null text it stays empty, so Main.qml is
    // missing from it.
    QTemporaryDir program;
    if (GetParam().text) {
        ASSERT_TRUE(writeFile(program.filePath(QStringLiteral("Main.qml")), GetParam().text));
    }
    auto window = makeWindow(program.path());

    QString error;
    EXPECT_FALSE(window->Load(error));
    EXPECT_TRUE(error.contains(program.filePath(QStringLiteral("Main.qml")))) << error.toStdString();
    EXPECT_TRUE(error.contains(QString::fromLatin1(GetParam().reason))) << error.toStdString();
    // The default settings would switch monitoring on, so an empty record shows that Load gave up
    // before it applied them.
    EXPECT_TRUE(m_monitor.calls.empty());
    // While the error shows, the tray offers no way to a blank window.
    EXPECT_FALSE(window->tray().intray());
    // The click is sent by emitting the icon's signal directly, as there is no visible icon to
    // click. Even then the window must stay hidden.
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

using ShellCommandTest = ShellTest;

TEST_F(ShellCommandTest, UnknownAndWrongCaseCommandsDoNothing)
{
    frmMain& window = start();
    // Commands are compared exactly. Another letter case or a blank at the end makes a different
    // name, so none of the near misses of "IDC_FS_Close" may end the program.
    for (const char* command : { "idc_fs_close", "IDC_FS_CLOSE", "IDC_FS_Close ", "", "IDC_FS_Nothing" })
        window.Flash_FSCommand(QString::fromLatin1(command), QString());
    EXPECT_FALSE(window.ended());
    // The one call is the start's own; no unknown command has added another.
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

    // The slider hides the grid without being a view itself, so the window still counts as showing
    // Download.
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
    // The keys are sent to the widget as a whole, so the field has to hold the active focus inside
    // the face to receive them.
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
    // The variable alone would not prove that the message is visible, so the text of the item that
    // displays it is checked as well.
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
    // The running number makes the addresses distinct; otherwise they would be refused as already
    // listed. With MaxItems + 5 of them exactly five find no place.
    for (int i = 0; i < DownloadList::MaxItems + 5; ++i)
        batch << QString::fromStdString(Supported + std::to_string(i));
    window.addAddresses(batch);

    EXPECT_EQ(window.list().count(), DownloadList::MaxItems);
    EXPECT_EQ(window.view().grid()->model()->rowCount(), DownloadList::MaxItems);
    EXPECT_EQ(faceVariable("statusText"), "5 addresses were left out: the list holds at most 32767 items");

    window.terminate();
    // Makes room first, so that the missing address cannot be put down to a full list: the
    // shutdown alone must keep it out.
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
    // Rows count from 0, so row 2 is "c", and moving it up swaps it with "b".
    window.view().grid()->selectionModel()->select(
        window.view().grid()->model()->index(2, 1), QItemSelectionModel::ClearAndSelect);
    window.Flash_FSCommand(QStringLiteral("IDC_FS_moveUp"), {});
    EXPECT_EQ(addresses(window.list()),
        (std::vector<std::string> { Supported + "a", Supported + "c", Supported + "b" }));

    // Removal works on the selection, so selecting all rows first empties the list.
    window.Flash_FSCommand(QStringLiteral("IDC_FS_selectAllD"), {});
    window.Flash_FSCommand(QStringLiteral("IDC_FS_removeSelectedD"), {});
    EXPECT_TRUE(window.list().IsListEmpty());
}

TEST_F(ShellCommandTest, BrowseShowsAndStoresTheChosenFolder)
{
    frmMain& window = start();
    // This is what the folder chooser will return; an empty text stands for a cancelled dialog.
    m_nextFolder = m_home.filePath(QStringLiteral("picked"));
    window.Flash_FSCommand(QStringLiteral("ID_FS_downloadBrowse"), {});

    EXPECT_EQ(m_browseTitles,
        std::vector<QString> {
            QStringLiteral("Please select the desired Download directory then press Ok.") });
    EXPECT_EQ(faceVariable("download_dir"), m_nextFolder.toStdString());
    EXPECT_EQ(storedSetting(QStringLiteral("Download Dir")), m_nextFolder);
    // Both settings are stored together, so the monitoring value appears in the file although only
    // the folder was chosen.
    EXPECT_EQ(storedSetting(QStringLiteral("URL Mon")), QStringLiteral("True"));
    EXPECT_EQ(window.runner().DownloadFolder(), m_nextFolder.toStdString());
}

TEST_F(ShellCommandTest, CancelledBrowseStillStoresBothSettingsUnchanged)
{
    frmMain& window = start();
    m_nextFolder.clear();
    window.Flash_FSCommand(QStringLiteral("ID_FS_downloadBrowse"), {});

    // The values in memory are written even after a cancel, so the default folder, which no file
    // held before, is now a stored one.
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
        // Exit goes through the tmrend timer. Waiting for its timeout inside the chooser's
        // callback lets the shutdown finish before the chooser hands back its folder.
        QSignalSpy fired(&window.tmrend(), &QTimer::timeout);
        fired.wait(1000);
    };

    window.Flash_FSCommand(QStringLiteral("ID_FS_downloadBrowse"), {});

    EXPECT_TRUE(window.ended());
    // Two values could wrongly reach the file here: the folder picked after the end, and the
    // monitoring state that the shutdown switches off in memory. The file must keep what it held
    // before.
    EXPECT_EQ(storedSetting(QStringLiteral("URL Mon")), QStringLiteral("True"));
    EXPECT_EQ(storedSetting(QStringLiteral("Download Dir")), QStringLiteral("/srv/videos"));
}

TEST_F(ShellCommandTest, TheMonitoringBoxSwitchesTheAgentAndStoresIt)
{
    frmMain& window = start();
    clickFace(window, "monitorCheck");
    // The start made the first call and the click makes the second, so index 1 is the change to
    // look at.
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

TEST_F(ShellCommandTest, StartWaitsForTheTimerAndWarnsOfAnEmptyList)
{
    frmMain& window = start();
    window.Flash_FSCommand(QStringLiteral("IDC_FS_startDownload"), {});
    // The command only arms the timer. The toggle follows from the event loop, after the face's
    // call has returned.
    EXPECT_TRUE(window.runner().tmrDownload().isActive());
    EXPECT_TRUE(m_prompt.asked().empty()) << "the command returns before the toggle runs";

    QSignalSpy fired(&window.runner().tmrDownload(), &QTimer::timeout);
    ASSERT_TRUE(fired.wait(1000));
    // Gives the work that follows the timeout time to finish before the prompt and the face are
    // examined.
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
    // Monitoring was switched on at the start, so the shutdown's call with false is the second
    // one.
    ASSERT_EQ(m_monitor.calls.size(), 2u);
    EXPECT_FALSE(m_monitor.calls[1].bState);
    // Monitoring goes off in memory only.
    EXPECT_FALSE(window.settings().MonitorOn());
    EXPECT_FALSE(settingsFileExists());

    // These commands come after the end: a second close must not quit again, and a monitoring
    // command must not start the agent anew. Both counts therefore stay as they were.
    window.Flash_FSCommand(QStringLiteral("IDC_FS_Close"), {});
    window.Flash_FSCommand(QStringLiteral("ID_FS_autoDownloadCheck"), {});
    EXPECT_EQ(m_monitor.calls.size(), 2u) << "no command is handled after the end";
    EXPECT_EQ(m_quits, 1);
}

TEST_F(ShellCommandTest, TheWindowSystemsCloseRunsTheShutdown)
{
    storeSetting(QStringLiteral("URL Mon"), QStringLiteral("False"));
    frmMain& window = start();
    // QWidget::close returns false when the close event was ignored, so here the window goes
    // through its own shutdown and not through Qt's closing.
    EXPECT_FALSE(window.close()) << "the window stays until the shutdown has run";
    EXPECT_TRUE(window.ended());
    // With monitoring stored as off the start made no call, so the single call found here belongs
    // to the shutdown.
    ASSERT_EQ(m_monitor.calls.size(), 1u) << "monitoring off still tells an agent to exit";
    EXPECT_FALSE(m_monitor.calls[0].bState);
}

using ShellTrayTest = ShellTest;

TEST_F(ShellTrayTest, MenuHoldsItsEntriesInOrder)
{
    frmMain& window = start();
    QStringList captions;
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
    const SpeedLimit& limit = *window.speedLimit().limit();
    auto* icon = window.tray().findChild<QSystemTrayIcon*>(QStringLiteral("SysTray"));
    ASSERT_NE(icon, nullptr);
    QAction* entry = window.menu().mnuLimitSpeed();

    emit icon->activated(QSystemTrayIcon::Context);
    EXPECT_TRUE(entry->isEnabled());
    EXPECT_TRUE(entry->isChecked());
    EXPECT_EQ(limit.rate(), 64 * 1024);
    window.menu().hide();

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

    // Context is what Qt reports for the tray icon's right button. The check mark is brought up to
    // date at that moment, so after the uncheck command the next right click shows the new state.
    emit icon->activated(QSystemTrayIcon::Context);
    EXPECT_TRUE(window.menu().mnuMonitor()->isChecked());
    window.menu().hide();

    window.Flash_FSCommand(QStringLiteral("ID_FS_autoDownloadUncheck"), {});
    emit icon->activated(QSystemTrayIcon::Context);
    EXPECT_FALSE(window.menu().mnuMonitor()->isChecked());
    window.menu().hide();
}

TEST_F(ShellTrayTest, LeftButtonBringsTheWindowBackAndPutsItAway)
{
    frmMain& window = start();
    auto* icon = window.tray().findChild<QSystemTrayIcon*>(QStringLiteral("SysTray"));
    window.hide();
    emit icon->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(window.isVisible());

    window.showMinimized();
    settle();
    // A double click changes nothing: the window stays minimized until a Trigger arrives.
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
    // Triggering a checkable action flips it. It is ticked first, so that the trigger unticks it
    // as a person's click on the ticked entry would.
    window.menu().mnuMonitor()->setChecked(true);
    window.menu().mnuMonitor()->trigger();

    EXPECT_FALSE(m_monitor.calls.back().bState);
    EXPECT_FALSE(window.settings().MonitorOn());
    EXPECT_EQ(faceVariable("autoToDownloadList_CB"), "0");
    // The face's box stores the same switch; the tray's entry leaves it in memory, so no settings
    // file may appear.
    EXPECT_FALSE(settingsFileExists());
}

TEST_F(ShellTrayTest, DownloadEntryStartsThroughTheTimer)
{
    frmMain& window = start();
    window.menu().mnuDownload()->trigger();
    EXPECT_TRUE(window.runner().tmrDownload().isActive()) << "Start Downloading starts through the timer";
}

TEST_F(ShellTrayTest, ExitWaitsForTheTimerThenEnds)
{
    frmMain& window = start();
    window.menu().mnuExit()->trigger();
    // The entry returns with the program still running, and the end comes from the timer in the
    // event loop.
    EXPECT_FALSE(window.ended());
    EXPECT_TRUE(window.tmrend().isActive());
    QSignalSpy fired(&window.tmrend(), &QTimer::timeout);
    ASSERT_TRUE(fired.wait(1000));
    EXPECT_TRUE(window.ended());
}

// A run against the loopback server, whose video keeps the transfer going while a test acts.
class ShellRunTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // After 8192 of the 200000 bytes, about 4 percent, the server pauses for three seconds. In
        // that pause the item shows a percentage and a test has time to act on the run.
        ScriptedResponse slow = ScriptedResponse::ok(std::string(200000, 'v'), "video/x-flv");
        slow.stallAfterBodyBytes = 8192;
        slow.stallFor = std::chrono::milliseconds(3000);
        m_server.route("GET", "/v/slow.flv", slow);
        // A HEAD request gets the same length and type without the pause, so asking for the size
        // does not use up the time meant for the transfer.
        m_server.route("HEAD", "/v/slow.flv", ScriptedResponse::ok(std::string(200000, 'v'), "video/x-flv"));
        m_page = servePutFilePage(m_server, "slow", "/v/slow.flv");
    }

    // Lists the slow page through the same command the face sends. The download folder is set
    // first, so the files land in the temporary home, where videoFolder looks for them.
    frmMain& startWithItem()
    {
        frmMain& window = start();
        window.settings().ChooseDownloadFolder(m_home.filePath(QStringLiteral("videos")));
        window.SetMovieVariable("_root.video_url", m_page);
        window.Flash_FSCommand(QStringLiteral("IDC_FS_addDownloadURL"), {});
        return window;
    }

    // Runs action once, as soon as the first item shows a transfer's percentage.
    void atFirstPercentage(frmMain& window, std::function<void()> action)
    {
        auto* poll = new QTimer(&window);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, &window, action = std::move(action)] {
            if (!window.list().IsListEmpty() && ItemStatus(window.list().at(0).statusText()).isNumber()) {
                poll->stop();
                poll->deleteLater();
                action();
            }
        });
        poll->start(2);
    }

    // Hidden files are included because the part files of an unfinished transfer begin with a dot.
    QStringList videoFolder() const
    {
        return QDir(m_home.filePath(QStringLiteral("videos"))).entryList(QDir::Files | QDir::Hidden);
    }

    LoopbackServer m_server;
    std::string m_page;
};

TEST_F(ShellRunTest, TheTrayEntryDuringARunAsksAndCancels)
{
    frmMain& window = startWithItem();
    m_prompt.setNextAnswer(QMessageBox::Yes);
    atFirstPercentage(window, [&] {
        EXPECT_EQ(window.menu().mnuDownload()->text(), QStringLiteral("Stop Downloading"));
        EXPECT_EQ(faceVariable("startDownload"), "0");
        window.menu().mnuDownload()->trigger();
    });

    window.Flash_FSCommand(QStringLiteral("IDC_FS_startDownload"), {});
    QSignalSpy ended(&window.runner(), &QueueRunner::runEnded);
    ASSERT_TRUE(ended.wait(10000));

    ASSERT_EQ(m_prompt.asked().size(), 1u);
    EXPECT_EQ(m_prompt.asked()[0].text, QStringLiteral("Are you sure that you want to cancel downloading?"));
    EXPECT_EQ(m_prompt.asked()[0].yesText, QStringLiteral("Stop downloading"));
    EXPECT_EQ(window.list().at(0).statusText(), "Cancelled");
    EXPECT_EQ(window.menu().mnuDownload()->text(), QStringLiteral("Start Downloading"));
    EXPECT_EQ(faceVariable("startDownload"), "1");
    EXPECT_EQ(faceVariable("downloadBtn"), "1");
    EXPECT_EQ(faceVariable("downloadTab"), "1");
}

// Pages without a video end ERROR and keep their own addresses, so that a removal takes
// exactly the rows selected and no others that once showed the same message.
TEST_F(ShellRunTest, DeleteRemovesExactlyTheSelectedRowsAmongFailedItems)
{
    frmMain& window = start();
    window.settings().ChooseDownloadFolder(m_home.filePath(QStringLiteral("videos")));
    std::vector<std::string> failed;
    for (const char* name : { "a", "b", "c" }) {
        const std::string target = std::string("/www.putfile.com/") + name;
        m_server.route("GET", target, ScriptedResponse::ok("<html>no video here</html>"));
        failed.push_back(m_server.url(target));
    }
    window.addAddresses({ QString::fromStdString(failed[0]), QString::fromStdString(Supported + "x"),
        QString::fromStdString(failed[1]), QString::fromStdString(failed[2]) });
    window.list().setStatus(1, "Complete");
    window.runner().ToggleDownloading();
    for (int position : { 0, 2, 3 })
        ASSERT_EQ(window.list().at(position).statusText(), "ERROR") << position;
    EXPECT_EQ(addresses(window.list()),
        (std::vector<std::string> { failed[0], Supported + "x", failed[1], failed[2] }));

    DownloadGrid* grid = window.view().grid();
    grid->setFocus();
    grid->selectionModel()->select(grid->model()->index(1, 1), QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(grid, Qt::Key_Delete);

    EXPECT_EQ(addresses(window.list()), (std::vector<std::string> { failed[0], failed[1], failed[2] }));
    EXPECT_EQ(grid->model()->rowCount(), 3);
}

TEST_F(ShellRunTest, TheStatusLineAndTheTrayFollowTheRun)
{
    frmMain& window = startWithItem();
    std::string during;
    // Copied during the run, because the summary replaces this text when the run ends.
    atFirstPercentage(window, [&] { during = faceVariable("statusText"); });

    window.runner().ToggleDownloading();

    // rfind limited to position 0 tests for a beginning. The speed and time left that may follow
    // differ from run to run, so they are not compared.
    EXPECT_EQ(during.rfind("Item 1 of 1", 0), 0u) << during;
    EXPECT_EQ(faceVariable("statusText"), "1 complete");
    EXPECT_EQ(window.tray().traytip(), QStringLiteral("Tarvik: 1 complete"));
}

// The settings card's speed field: what it takes is saved and holds the transfers of the run;
// what is no number of KB/s is refused with a word, the setting as it was.
TEST_F(ShellRunTest, TheSpeedLimitFieldIsSavedAndHoldsTheRunsTransfers)
{
    constexpr int videoBytes = 160 * 1024;
    m_server.route("GET", "/v/even.flv", ScriptedResponse::ok(std::string(videoBytes, 'v'), "video/x-flv"));
    m_server.route("HEAD", "/v/even.flv", ScriptedResponse::ok(std::string(videoBytes, 'v'), "video/x-flv"));
    const std::string page = servePutFilePage(m_server, "even", "/v/even.flv");
    frmMain& window = start();
    EXPECT_EQ(faceVariable("speedLimit"), "0");

    clickFace(window, "speedLimitButton");
    QQuickItem* field
        = window.flash().rootObject()->findChild<QQuickItem*>(QStringLiteral("speedLimitField"));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasActiveFocus(); }, 2000));
    QTest::keyClicks(&window.flash(), QStringLiteral("32"));
    QTest::keyClick(&window.flash(), Qt::Key_Return);
    EXPECT_EQ(storedSetting(QStringLiteral("Speed Limit")), QStringLiteral("32"));
    EXPECT_EQ(faceVariable("speedLimit"), "32");
    EXPECT_EQ(window.speedLimit().limit()->rate(), 32 * 1024);
    EXPECT_TRUE(window.speedLimit().available()) << "the tray's switch has a limit to switch";

    for (const char* refused : { "fast", "-5", "1.5", "100000001" }) {
        SCOPED_TRACE(refused);
        window.SetMovieVariable("_root.speedLimit", refused);
        window.Flash_FSCommand(QStringLiteral("ID_FS_speedLimit"), {});
        EXPECT_EQ(faceVariable("speedLimit"), "32");
        EXPECT_EQ(faceVariable("statusText"), "A speed limit is a whole number of KB/s, 0 for none");
        EXPECT_EQ(storedSetting(QStringLiteral("Speed Limit")), QStringLiteral("32"));
        EXPECT_EQ(window.speedLimit().limit()->rate(), 32 * 1024);
    }

    // 160 KB at 32 KB/s: four seconds and more, less what the bucket holds at the start.
    window.settings().ChooseDownloadFolder(m_home.filePath(QStringLiteral("videos")));
    window.SetMovieVariable("_root.video_url", page);
    window.Flash_FSCommand(QStringLiteral("IDC_FS_addDownloadURL"), {});
    QElapsedTimer took;
    took.start();
    window.runner().ToggleDownloading();
    EXPECT_EQ(window.list().at(0).statusText(), "Complete");
    EXPECT_GE(took.elapsed(), 2500) << "the limit did not hold the transfer";

    window.SetMovieVariable("_root.speedLimit", " 0 ");
    window.Flash_FSCommand(QStringLiteral("ID_FS_speedLimit"), {});
    EXPECT_EQ(faceVariable("speedLimit"), "0");
    EXPECT_EQ(storedSetting(QStringLiteral("Speed Limit")), QStringLiteral("0"));
    EXPECT_EQ(window.speedLimit().limit()->rate(), 0);
    EXPECT_FALSE(window.speedLimit().available());
}

TEST(WindowScreenTexts, sayWhereTheRunIsAndWhatItDid)
{
    struct Case {
        RunProgress progress;
        const char* text;
    };
    // The four numbers are the item, the item count, bytes per second and seconds left, and a -1
    // leaves its part out. 1258291 / 1048576 gives 1.2 MB/s, and 3729 seconds are 3600 + 120 + 9,
    // written 1:02:09. A speed of 0 is known and therefore shown.
    const Case cases[] = {
        { { 1, 5, -1, -1 }, "Item 1 of 5" },
        { { 2, 5, 1258291, 42 }, "Item 2 of 5 \u00b7 1.2 MB/s \u00b7 0:42 left" },
        { { 3, 3, 512, -1 }, "Item 3 of 3 \u00b7 512 Bytes/s" },
        { { 7, 9, 1024, 3729 }, "Item 7 of 9 \u00b7 1 KB/s \u00b7 1:02:09 left" },
        { { 1, 1, 0, 600 }, "Item 1 of 1 \u00b7 0 Bytes/s \u00b7 10:00 left" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowScreen::progressText(c.progress), c.text);
    // The fields are the completed items, the failed ones and whether the run was stopped.
    // Failures are mentioned only when there are some, while completed items are named even at 0.
    EXPECT_EQ(WindowScreen::summaryText({ 4, 1, false }), "4 complete, 1 failed");
    EXPECT_EQ(WindowScreen::summaryText({ 0, 0, true }), "Stopped: 0 complete");
    EXPECT_EQ(WindowScreen::summaryText({ 3, 0, false }), "3 complete");
}

TEST_F(ShellRunTest, ClosingDuringARunAndDecliningTheCancelKeepsTheProgramAndItsRun)
{
    frmMain& window = startWithItem();
    m_prompt.setNextAnswer(QMessageBox::No);
    bool keptAfterNo = false;
    atFirstPercentage(window, [&] {
        window.Flash_FSCommand(QStringLiteral("IDC_FS_Close"), {});
        keptAfterNo = !window.ended() && window.isVisible() && window.runner().Downloading() && m_quits == 0;
    });

    window.runner().ToggleDownloading();

    ASSERT_EQ(m_prompt.asked().size(), 1u);
    EXPECT_EQ(m_prompt.asked()[0].text, QStringLiteral("Are you sure that you want to cancel downloading?"));
    // Its buttons say that the answer decides whether Tarvik quits.
    EXPECT_EQ(m_prompt.asked()[0].yesText, QStringLiteral("Quit and cancel"));
    EXPECT_EQ(m_prompt.asked()[0].noText, QStringLiteral("Keep downloading"));
    EXPECT_TRUE(keptAfterNo);
    EXPECT_FALSE(window.ended());
    EXPECT_EQ(window.list().at(0).statusText(), "Complete");
    EXPECT_EQ(videoFolder(), QStringList { QStringLiteral("slow.flv") });
    // The window goes on taking commands; a later close with Yes ends it as before.
    m_prompt.setNextAnswer(QMessageBox::Yes);
    window.Flash_FSCommand(QStringLiteral("IDC_FS_Close"), {});
    EXPECT_TRUE(window.ended());
    EXPECT_EQ(m_quits, 1);
}

TEST_F(ShellRunTest, ClosingDuringARunAndConfirmingTheCancelEndsIt)
{
    frmMain& window = startWithItem();
    m_prompt.setNextAnswer(QMessageBox::Yes);
    atFirstPercentage(window, [&] { window.Flash_FSCommand(QStringLiteral("IDC_FS_Close"), {}); });

    window.runner().ToggleDownloading();

    EXPECT_TRUE(window.ended()) << window.list().at(0).statusText();
    ASSERT_EQ(m_prompt.asked().size(), 1u);
    EXPECT_FALSE(window.runner().Downloading());
    EXPECT_EQ(window.list().at(0).statusText(), "Cancelled");
    EXPECT_FALSE(m_monitor.calls.back().bState);
    // The transfer given up leaves no video half-written, only its part for the next run to continue.
    EXPECT_EQ(videoFolder(),
        (QStringList { QStringLiteral(".slow.flv.part"), QStringLiteral(".slow.flv.part-info") }));
}

TEST_F(ShellRunTest, ATerminationDuringARunEndsWithoutAQuestion)
{
    frmMain& window = startWithItem();
    atFirstPercentage(window, [&] { window.terminate(); });

    window.runner().ToggleDownloading();

    EXPECT_TRUE(window.ended());
    EXPECT_TRUE(m_prompt.asked().empty());
    EXPECT_EQ(window.list().at(0).statusText(), "Cancelled");
    EXPECT_FALSE(m_monitor.calls.back().bState);
    EXPECT_EQ(videoFolder(),
        (QStringList { QStringLiteral(".slow.flv.part"), QStringLiteral(".slow.flv.part-info") }));
}

// The session ends (SIGTERM) while the close's question about the run is on screen.
TEST_F(ShellRunTest, ATerminationWhileTheQuestionAboutTheRunWaitsStillEndsTheProgram)
{
    frmMain& window = startWithItem();
    m_prompt.setShowing(true);
    atFirstPercentage(window, [&] {
        QTimer::singleShot(100, &window, [&] { window.terminate(); });
        window.Flash_FSCommand(QStringLiteral("IDC_FS_Close"), {});
    });

    window.runner().ToggleDownloading();

    EXPECT_TRUE(window.ended());
    EXPECT_EQ(m_quits, 1);
    ASSERT_EQ(m_prompt.asked().size(), 1u);
    EXPECT_FALSE(window.runner().Downloading());
    EXPECT_EQ(window.list().at(0).statusText(), "Cancelled");
}

TEST_F(ShellRunTest, AnAddressAddedDuringARunKeepsTheStatusOnTheRightRow)
{
    frmMain& window = startWithItem();
    m_prompt.setNextAnswer(QMessageBox::Yes);
    atFirstPercentage(window, [&] {
        window.SetMovieVariable("_root.video_url", Supported);
        window.Flash_FSCommand(QStringLiteral("IDC_FS_addDownloadURL"), {});
        QTimer::singleShot(50, &window, [&] {
            const QAbstractItemModel* rows = window.view().grid()->model();
            EXPECT_TRUE(ItemStatus(rows->index(0, 3).data().toString().toStdString()).isNumber());
            EXPECT_EQ(rows->index(1, 3).data().toString(), QStringLiteral("Waiting"));
            window.Flash_FSCommand(QStringLiteral("IDC_FS_stopDownload"), {});
        });
    });

    window.runner().ToggleDownloading();

    EXPECT_EQ(window.list().at(0).statusText(), "Cancelled");
    EXPECT_EQ(window.list().at(1).statusText(), "Waiting");
}

TEST_F(ShellRunTest, ARunThatEndsOutOfSightIsToldInTheTray)
{
    frmMain& window = start();
    window.settings().ChooseDownloadFolder(m_home.filePath(QStringLiteral("videos")));
    window.commands().AddUrlToList(serveVideoPage(m_server, "quick.flv", "a short video"));
    window.commands().AddUrlToList(servePutFilePage(m_server, "gone", "/v/missing.flv"));
    QSignalSpy notified(&window.tray(), &SysTray::notified);

    window.runner().ToggleDownloading();
    EXPECT_TRUE(notified.isEmpty()) << "a window in sight shows the run itself";
    ASSERT_EQ(window.list().at(0).statusText(), "Complete");
    ASSERT_EQ(window.list().at(1).statusText(), "ERROR");

    window.commands().AddUrlToList(serveVideoPage(m_server, "second.flv", "another short video"));
    window.hide();
    window.runner().ToggleDownloading();

    ASSERT_EQ(notified.size(), 1);
    EXPECT_EQ(notified[0][1].toString().toStdString(), "1 complete") << window.list().at(2).statusText();
}

using ShellHookTest = ShellTest;

// Sees only what the window's own hooks let through to the face.
class EventRecorder : public QObject {
public:
    std::vector<QEvent::Type> seen;
    std::vector<int> keys;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        seen.push_back(event->type());
        // Keys are noted on the press and not on the release, so one key click gives one entry.
        if (event->type() == QEvent::KeyPress)
            keys.push_back(static_cast<QKeyEvent*>(event)->key());
        // False passes the event on, so recording does not alter what the face receives.
        return false;
    }
};

TEST_F(ShellHookTest, TheFaceNeverSeesARightPressOrTheMenuKey)
{
    // The window is built by hand because the recorder must be in place before Load installs the
    // hooks; a recorder added after start() would see events ahead of them.
    m_window = makeWindow();
    EventRecorder recorder;
    // Filters installed later run first: the recorder sees what the hooks pass on.
    m_window->flash().installEventFilter(&recorder);
    QString error;
    ASSERT_TRUE(m_window->Load(error)) << error.toStdString();
    m_window->show();
    settle();

    QTest::mousePress(&m_window->flash(), Qt::RightButton, {}, QPoint(300, 100));
    QTest::mouseRelease(&m_window->flash(), Qt::RightButton, {}, QPoint(300, 100));
    QTest::keyClick(&m_window->flash(), Qt::Key_Menu);
    QTest::keyClick(&m_window->flash(), Qt::Key_A);

    const auto count
        = [&](QEvent::Type type) { return std::count(recorder.seen.begin(), recorder.seen.end(), type); };
    EXPECT_EQ(count(QEvent::MouseButtonPress), 0);
    // The hooks hold back the press but let the release through, and that release is what opens
    // the address field's menu.
    EXPECT_EQ(count(QEvent::MouseButtonRelease), 1);
    EXPECT_EQ(recorder.keys, std::vector<int> { Qt::Key_A });

    m_window->hooks().StopHook();
    // Starts a fresh record, so the press counted below can only be the one sent after the hooks
    // were removed.
    recorder.seen.clear();
    QTest::mousePress(&m_window->flash(), Qt::RightButton, {}, QPoint(300, 100));
    EXPECT_EQ(count(QEvent::MouseButtonPress), 1) << "the hooks are gone after the shutdown's removal";
}

// What the hooks keep from the face still opens the address field's own edit menu,
// on the release of the right button or of the menu key.
TEST_F(ShellHookTest, TheAddressFieldsMenuOpensOnTheReleaseOfTheRightButtonAndOfTheMenuKey)
{
    frmMain& window = start();
    QQuickItem* root = window.flash().rootObject();
    ASSERT_NE(root, nullptr);
    auto* field = root->findChild<QQuickItem*>(QStringLiteral("addressField"));
    auto* menu = root->findChild<QObject*>(QStringLiteral("addressMenu"));
    ASSERT_NE(field, nullptr);
    ASSERT_NE(menu, nullptr);
    const QPoint inField = field->mapToScene(QPointF(field->width() / 2, field->height() / 2)).toPoint();

    QTest::mouseClick(&window.flash(), Qt::RightButton, {}, QPoint(300, 20));
    EXPECT_FALSE(menu->property("visible").toBool()) << "outside the field there is no menu";

    QTest::mouseClick(&window.flash(), Qt::RightButton, {}, inField);
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu->property("visible").toBool(); }, 2000));
    // Closed and waited for, so that the menu found open further down must have been opened by the
    // menu key and not by the click.
    QMetaObject::invokeMethod(menu, "close");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }, 2000));

    // A key carries no position, so the field needs the focus to be the one that answers the menu
    // key.
    field->forceActiveFocus();
    QTest::keyClick(&window.flash(), Qt::Key_Menu);
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu->property("visible").toBool(); }, 2000));
}

// Sends one wheel event straight to the target. Qt counts 120 for a notch, positive away from the
// user. sendEvent works at once and passes the event filters on the way, so the bar can be read
// right after the call.
void turnWheel(QWidget* target, int delta)
{
    const QPointF at(10, 10);
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &wheel);
}

TEST_F(ShellHookTest, TheWheelScrollsTheActiveGridOneLinePerTurn)
{
    frmMain& window = start();
    // Forty rows leave the bar room to move both ways from 10. The items go straight into the
    // list, so the grid is refreshed by hand afterwards.
    for (int i = 0; i < 40; ++i)
        window.list().AddItem(Supported + std::to_string(i), "f", "Waiting", "????");
    window.view().refreshList();
    DownloadGrid* grid = window.view().grid();
    QScrollBar* bar = grid->verticalScrollBar();
    bar->setValue(10);
    // Taken from the bar itself, so the expected distances hold whatever a line measures on this
    // platform.
    const int line = bar->singleStep();

    grid->setFocus();
    ASSERT_TRUE(grid->hasFocus());
    struct Turn {
        QWidget* where;
        int delta;
        int moved;
    };
    // Only the direction counts, not the size: 240 and -480 move one line just as 120 does. While
    // the grid has the focus the place does not matter either, so turns over the rows, the scroll
    // bar, the face and the bare window scroll the grid alike, and none scrolls it twice.
    for (const Turn& turn : { Turn { grid->viewport(), 120, -line }, Turn { grid->viewport(), 240, -line },
             Turn { grid->viewport(), -120, line }, Turn { &window.flash(), -480, line },
             Turn { grid->verticalScrollBar(), -240, line }, Turn { grid->verticalScrollBar(), 120, -line },
             Turn { &window, 120, -line } }) {
        // The turns add up in one bar, so each is measured from where the one before left it.
        const int before = bar->value();
        turnWheel(turn.where, turn.delta);
        EXPECT_EQ(bar->value() - before, turn.moved) << turn.delta;
    }

    // With another control active the wheel over the face is the face's.
    window.flash().setFocus();
    const int before = bar->value();
    turnWheel(&window.flash(), 120);
    turnWheel(&window, -120);
    EXPECT_EQ(bar->value(), before);
}

} // namespace
