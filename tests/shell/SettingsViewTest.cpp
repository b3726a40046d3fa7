// The Settings view of the real window: what it shows of the settings file, what a change
// writes and holds, the theme at once, and downloads at once changed during a run.

#include "face/ThemeColours.h"
#include "listview/DownloadGrid.h"
#include "listview/DownloadListController.h"
#include "queue/ItemStatus.h"
#include "shell/FlashHost.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/VideoPages.h"
#include "transfer/Download.h"

#include <QDir>
#include <QFileInfo>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <map>
#include <string>

namespace {

// These tests drive the window's Settings view with clicks and key presses, then compare what a
// change should reach: the control itself, the face's variables, the settings file, and the runner
// or the grid. A test stores settings before it calls start(), opens the view by its tab and acts
// through the helpers, which call settle() after each action so that the checks see its result.
// Where a second window is needed, the first is destroyed before start() is called again. The last
// two tests also download from loopback servers, to show when a changed count takes effect.
class SettingsViewTest : public ShellTest {
protected:
    QQuickItem* control(frmMain& window, const char* objectName)
    {
        auto* item = window.flash().rootObject()->findChild<QQuickItem*>(QString::fromLatin1(objectName));
        // A missing control is recorded as a failure, but the function still returns null:
        // ASSERT_NE can't be used in a function that returns a value. Callers that go on to use
        // the item check it themselves.
        EXPECT_NE(item, nullptr) << objectName;
        return item;
    }

    // Opens the Settings view as a person does, by its tab.
    void openView(frmMain& window)
    {
        clickFace(window, "settingsTab");
        settle();
        // A failed ASSERT here leaves only this helper; the calling test goes on.
        ASSERT_EQ(faceVariable("shownView"), "Settings");
    }

    // Presses key on a control of the face that has the keyboard focus.
    void pressOn(frmMain& window, const char* objectName, Qt::Key key)
    {
        QQuickItem* item = control(window, objectName);
        ASSERT_NE(item, nullptr);
        // The key goes to the Quick window, which passes it to the item with active focus, so
        // without this line another control could take it.
        item->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window.flash().quickWindow(), key);
        settle();
    }

    // Clicks a point of a control, in its own coordinates.
    void clickAt(frmMain& window, const char* objectName, qreal x, qreal y)
    {
        QQuickItem* item = control(window, objectName);
        ASSERT_NE(item, nullptr);
        // The click is sent to the widget, so the point is first mapped from the control's own
        // coordinates to the scene's.
        QTest::mouseClick(&window.flash(), Qt::LeftButton, {}, item->mapToScene(QPointF(x, y)).toPoint());
        settle();
    }

    // What the view shows: the two counts, the theme chosen, the quality's text.
    struct Shown {
        int simultaneous;
        int connections;
        std::string theme;
        std::string quality;
    };
    Shown shown(frmMain& window)
    {
        // The names of all themes marked current are joined, so two at once give for example
        // "LightDark" and none gives an empty text. Neither matches an expected name, so this also
        // checks that exactly one is chosen.
        std::string theme;
        for (const char* name : { "themeSystem", "themeLight", "themeDark" }) {
            // Below, substr(5) drops the leading "theme", so "themeDark" becomes "Dark".
            if (QQuickItem* item = control(window, name); item && item->property("current").toBool())
                theme += std::string(name).substr(5);
        }
        return { control(window, "simultaneousDownloadsBox")->property("value").toInt(),
            control(window, "connectionsBox")->property("value").toInt(), theme,
            control(window, "qualityBox")->property("currentText").toString().toStdString() };
    }
};

TEST_F(SettingsViewTest, EachControlShowsTheSettingAsTheProgramReadsIt)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string> stored;
        Shown shown;
    };
    // A number out of bounds moves to the nearest bound, 20 to 8 and 0 to 1, while text that is no
    // whole number gives the default: "2.5" connections become 8, not 2. Case and surrounding
    // spaces don't matter for the theme, and a quality may end in "p".
    const Case cases[] = {
        { "nothing stored: the defaults", {}, { 1, 8, "System", "Best" } },
        { "each stored",
            { { "Simultaneous Downloads", "3" }, { "Connections", "12" }, { "Theme", "dark" },
                { "Quality", "720" } },
            { 3, 12, "Dark", "At most 720p" } },
        { "beyond the bounds: the nearest",
            { { "Simultaneous Downloads", "20" }, { "Connections", "0" }, { "Theme", " LIGHT " },
                { "Quality", "1080p" } },
            { 8, 1, "Light", "At most 1080p" } },
        { "unreadable: the defaults",
            { { "Simultaneous Downloads", "many" }, { "Connections", "2.5" }, { "Theme", "night" },
                { "Quality", "tall" } },
            { 1, 8, "System", "Best" } },
        // A height of the user's own is offered beside the list's.
        { "a height off the list", { { "Quality", "600" } }, { 1, 8, "System", "At most 600p" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's window goes before its settings file is removed, so that the new
        // window starts from this case's values alone. A case stores only some of the keys, and
        // the others must not be left over from the one before.
        m_window.reset();
        QFile::remove(m_home.filePath(QStringLiteral("config/Quillon Tarvik/Settings.conf")));
        for (const auto& [key, value] : c.stored)
            storeSetting(QString::fromStdString(key), QString::fromStdString(value));
        frmMain& window = start();
        openView(window);
        const Shown seen = shown(window);
        EXPECT_EQ(seen.simultaneous, c.shown.simultaneous);
        EXPECT_EQ(seen.connections, c.shown.connections);
        EXPECT_EQ(seen.theme, c.shown.theme);
        EXPECT_EQ(seen.quality, c.shown.quality);
        // What the view shows is what the program uses.
        EXPECT_EQ(window.runner().simultaneousDownloads(), c.shown.simultaneous);
        // "System" is expected to give a light face too, since the desktop says light in these
        // tests.
        EXPECT_EQ(window.view().darkFace(), c.shown.theme == "Dark");
    }
}

TEST_F(SettingsViewTest, OpeningTheViewWritesNothing)
{
    frmMain& window = start();
    openView(window);
    clickFace(window, "downloadTab");
    settle();
    EXPECT_EQ(faceVariable("shownView"), "Download");
    EXPECT_TRUE(window.view().grid()->isVisible()) << "the list comes back with its view";
    // The controls take their values from the settings without that counting as a change;
    // otherwise the file would exist by now.
    EXPECT_FALSE(settingsFileExists());
}

TEST_F(SettingsViewTest, TheGridStaysHiddenWhileTheViewShows)
{
    frmMain& window = start();
    // Checked first, so that the test can't pass on a grid that was never visible.
    ASSERT_TRUE(window.view().grid()->isVisible());
    openView(window);
    EXPECT_FALSE(window.view().grid()->isVisible());
}

TEST_F(SettingsViewTest, AChangeIsSavedHoldsAndIsReadBackAtTheNextStart)
{
    frmMain& window = start();
    openView(window);

    // The + of downloads at once, twice; the arrow key down on connections; the next quality.
    QQuickItem* box = control(window, "simultaneousDownloadsBox");
    ASSERT_NE(box, nullptr);
    // 14 pixels in from the right edge, at half height, lies on the + button. Two clicks take the
    // default 1 to 3.
    clickAt(window, "simultaneousDownloadsBox", box->width() - 14, box->height() / 2);
    clickAt(window, "simultaneousDownloadsBox", box->width() - 14, box->height() / 2);
    pressOn(window, "connectionsBox", Qt::Key_Down);
    pressOn(window, "qualityBox", Qt::Key_Down);

    // From the defaults: 1 plus two clicks is 3, 8 less one is 7, and the entry after "Best" is
    // 2160.
    EXPECT_EQ(storedSetting(QStringLiteral("Simultaneous Downloads")), QStringLiteral("3"));
    EXPECT_EQ(storedSetting(QStringLiteral("Connections")), QStringLiteral("7"));
    EXPECT_EQ(storedSetting(QStringLiteral("Quality")), QStringLiteral("2160"));
    EXPECT_EQ(window.runner().simultaneousDownloads(), 3);
    EXPECT_EQ(faceVariable("connections"), "7");

    // At the ends the counts go no further, and nothing more is written.
    for (int i = 0; i < 7; ++i)
        pressOn(window, "simultaneousDownloadsBox", Qt::Key_Up);
    // Seven presses from 3 would reach 10; the fifth reaches 8 and the last two change nothing.
    EXPECT_EQ(storedSetting(QStringLiteral("Simultaneous Downloads")), QStringLiteral("8"));
    EXPECT_EQ(shown(window).simultaneous, 8);

    // This destroys the first window, so neither its reference nor box may be used from here on.
    m_window.reset();
    frmMain& again = start();
    openView(again);
    const Shown seen = shown(again);
    EXPECT_EQ(seen.simultaneous, 8);
    EXPECT_EQ(seen.connections, 7);
    EXPECT_EQ(seen.quality, "At most 2160p");
}

TEST_F(SettingsViewTest, TheFaceGivesBackWhatHoldsForWhatNamesNoSetting)
{
    storeSetting(QStringLiteral("Connections"), QStringLiteral("4"));
    frmMain& window = start();
    struct Case {
        const char* variable;
        const char* command;
        const char* given;
        const char* holds;
        const char* key;
    };
    // Unlike a number read from the file, one from the face is refused when out of bounds, not
    // moved to the nearest: 9 leaves 1. Connections has 4 stored, so that giving back what holds
    // can be told from giving back the default 8.
    const Case cases[] = {
        { "_root.simultaneousDownloads", "ID_FS_simultaneousDownloads", "9", "1", "Simultaneous Downloads" },
        { "_root.connections", "ID_FS_connections", "0", "4", "Connections" },
        { "_root.theme", "ID_FS_theme", "night", "system", "Theme" },
        { "_root.quality", "ID_FS_quality", "tall", "best", "Quality" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // The command carries no argument, so the variable has to be set before it is sent.
        window.SetMovieVariable(c.variable, c.given);
        window.Flash_FSCommand(QString::fromLatin1(c.command), {});
        // Adding 6 skips "_root.", as faceVariable() is given the bare name.
        EXPECT_EQ(faceVariable(c.variable + 6), c.holds);
    }
    EXPECT_EQ(storedSetting(QStringLiteral("Simultaneous Downloads")), QString());
    EXPECT_EQ(storedSetting(QStringLiteral("Connections")), QStringLiteral("4"));
    EXPECT_EQ(storedSetting(QStringLiteral("Theme")), QString());
    EXPECT_EQ(storedSetting(QStringLiteral("Quality")), QString());
    EXPECT_EQ(window.runner().simultaneousDownloads(), 1);
}

TEST_F(SettingsViewTest, TheThemeChangesTheFaceAtOnce)
{
    frmMain& window = start();
    openView(window);
    // The dark theme must be a real change for the checks below to mean anything.
    ASSERT_EQ(faceVariable("colourScheme"), "light") << "no portal, a light palette";

    clickFace(window, "themeDark");
    settle();
    EXPECT_EQ(faceVariable("colourScheme"), "dark");
    EXPECT_EQ(faceVariable("theme"), "dark");
    EXPECT_EQ(storedSetting(QStringLiteral("Theme")), QStringLiteral("dark"));
    EXPECT_TRUE(window.view().darkFace()) << "the grid follows";
    EXPECT_TRUE(control(window, "themeDark")->property("current").toBool());

    clickFace(window, "themeLight");
    settle();
    EXPECT_EQ(faceVariable("colourScheme"), "light");
    EXPECT_FALSE(window.view().darkFace());

    // System follows the desktop again, which says light here.
    clickFace(window, "themeDark");
    // The face was already light, so dark is chosen first: otherwise System would have nothing to
    // change back.
    clickFace(window, "themeSystem");
    settle();
    EXPECT_EQ(faceVariable("colourScheme"), "light");
    EXPECT_EQ(storedSetting(QStringLiteral("Theme")), QStringLiteral("system"));
}

TEST_F(SettingsViewTest, ConnectionsHoldFromTheNextFile)
{
    frmMain& window = start();
    window.settings().ChooseDownloadFolder(m_home.filePath(QStringLiteral("videos")));
    openView(window);
    // One large file, slow on each connection, from a server that counts its connections.
    const auto fetch = [&](LoopbackServer& server, const std::string& name) {
        ServedFile file;
        // At 500000 bytes a second, one connection needs three seconds for this file, which leaves
        // time for others to join in.
        file.body = std::string(1500000, 'v');
        file.bytesPerSecond = 500000;
        server.serveFile("/v/" + name, file);
        window.addAddresses({ QString::fromStdString(servePutFilePage(server, name, "/v/" + name)) });
        // The spy exists before the run starts, so the end can't be missed.
        QSignalSpy ended(&window.runner(), &QueueRunner::runEnded);
        window.Flash_FSCommand(QStringLiteral("IDC_FS_startDownload"), {});
        EXPECT_TRUE(ended.wait(20000));
        // Both fetches add to the same list, so the item just fetched is the last one.
        EXPECT_EQ(window.list().at(window.list().count() - 1).statusText(), "Complete");
        return server.peakBusyConnections();
    };

    pressOn(window, "connectionsBox", Qt::Key_PageDown);
    EXPECT_EQ(storedSetting(QStringLiteral("Connections")), QStringLiteral("1"));
    // Each fetch has a server of its own, so the second peak owes nothing to the first.
    LoopbackServer one;
    EXPECT_EQ(fetch(one, "one.flv"), 1);

    pressOn(window, "connectionsBox", Qt::Key_PageUp);
    EXPECT_EQ(storedSetting(QStringLiteral("Connections")), QStringLiteral("16"));
    LoopbackServer many;
    // Only more than one is asked for, not that all 16 are busy at once.
    EXPECT_GT(fetch(many, "many.flv"), 1);
}

// A run takes its count as it begins: a change during it loses and doubles nothing, and holds
// from the next run.
TEST_F(SettingsViewTest, DownloadsAtOnceChangedDuringARunHoldFromTheNextRun)
{
    frmMain& window = start();
    window.settings().ChooseDownloadFolder(m_home.filePath(QStringLiteral("videos")));
    LoopbackServer server;
    const auto serve = [&](int from, int to) {
        QStringList pages;
        for (int i = from; i <= to; ++i) {
            const std::string name = "clip" + std::to_string(i) + ".flv";
            // One second for each clip, filled with a letter of its own: clip 1 holds only "b",
            // clip 8 only "i". A mixed-up or doubled file would show in the last check.
            ScriptedResponse slow = ScriptedResponse::ok(std::string(40000, char('a' + i)), "video/x-flv");
            slow.bytesPerSecond = 40000;
            server.route("GET", "/v/" + name, slow);
            pages << QString::fromStdString(servePutFilePage(server, name, "/v/" + name));
        }
        window.addAddresses(pages);
    };
    // The most items that transferred at once while the run went.
    int most = 0;
    auto* poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, poll, [&] {
        int transferring = 0;
        // A status that is a number is a percentage, so it marks an item in transfer.
        for (const DownloadItem& item : window.list().items())
            transferring += ItemStatus(item.statusText()).isNumber() ? 1 : 0;
        most = std::max(most, transferring);
    });
    poll->start(5);

    serve(1, 4);
    openView(window);
    QSignalSpy ended(&window.runner(), &QueueRunner::runEnded);
    bool changed = false;
    auto* change = new QTimer(&window);
    QObject::connect(change, &QTimer::timeout, change, [&] {
        // Waits for the first item's percentage, so that the change falls within the run.
        if (!ItemStatus(window.list().at(0).statusText()).isNumber())
            return;
        // Stopped before the presses, so that the change is made once; another tick would add two
        // more to the count.
        change->stop();
        // During the run the view stays open, and its box takes the change.
        EXPECT_EQ(faceVariable("shownView"), "Settings");
        EXPECT_TRUE(control(window, "simultaneousDownloadsBox")->isEnabled());
        pressOn(window, "simultaneousDownloadsBox", Qt::Key_Up);
        pressOn(window, "simultaneousDownloadsBox", Qt::Key_Up);
        changed = true;
        EXPECT_EQ(faceVariable("statusText"), "3 at once from the next start; this run keeps 1");
        // During a run the runner reports the run's own count, though 3 is already stored.
        EXPECT_EQ(window.runner().simultaneousDownloads(), 1);
    });
    change->start(5);
    window.Flash_FSCommand(QStringLiteral("IDC_FS_startDownload"), {});
    ASSERT_TRUE(ended.wait(30000));
    // Without this, a run in which the change never happened would also peak at 1 and pass.
    ASSERT_TRUE(changed);
    EXPECT_EQ(storedSetting(QStringLiteral("Simultaneous Downloads")), QStringLiteral("3"));
    EXPECT_EQ(most, 1) << "the run kept its own count";
    EXPECT_EQ(window.runner().runSummary().complete, 4);

    // The next run: three at once.
    most = 0;
    serve(5, 8);
    clickFace(window, "downloadTab");
    window.Flash_FSCommand(QStringLiteral("IDC_FS_startDownload"), {});
    // wait() needs a new signal; the first run's end, already in the spy, doesn't satisfy it.
    ASSERT_TRUE(ended.wait(30000));
    // Four items are waiting, so a peak of 3 comes from the setting and not from a lack of items.
    EXPECT_EQ(most, 3);
    // Four again and not eight: the summary counts this run alone.
    EXPECT_EQ(window.runner().runSummary().complete, 4);

    // Every item once, whole, in its own file.
    ASSERT_EQ(window.list().count(), 8);
    const QDir videos(m_home.filePath(QStringLiteral("videos")));
    for (int i = 1; i <= 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(window.list().at(i - 1).statusText(), "Complete");
        QFile file(videos.filePath(QString::fromStdString(window.list().at(i - 1).FileName)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray(40000, char('a' + i)));
    }
    // Hidden files count too, so a leftover of any transfer in the folder would make more than
    // eight.
    EXPECT_EQ(videos.entryList(QDir::Files | QDir::Hidden).size(), 8);
}

} // namespace
