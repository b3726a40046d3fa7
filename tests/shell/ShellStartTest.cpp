// The window at start-up: its layout over the face, the settings it loads and shows, the
// face's view of each run state.

#include "listview/DownloadGrid.h"
#include "listview/DownloadListController.h"
#include "settings/FaceVariables.h"
#include "shell/FlashHost.h"
#include "shell/SysTray.h"
#include "shell/WindowScreen.h"
#include "shell/frmMenu.h"
#include "shell/modhook.h"
#include "tests/shell/ShellFixture.h"

#include <QAction>
#include <QDir>
#include <QQuickItem>

namespace {

using ShellStartTest = ShellTest;

TEST_F(ShellStartTest, FirstStartMonitorsShowsTheSettingsAndWritesNothing)
{
    frmMain& window = start();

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
        const QVariant value = window.flash().rootObject()->property(name + 6);
        EXPECT_TRUE(value.isValid()) << name;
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

    EXPECT_TRUE(m_monitor.calls.empty());
    EXPECT_EQ(faceVariable("autoToDownloadList_CB"), "0");
    EXPECT_EQ(faceVariable("download_dir"), m_home.filePath(QStringLiteral("videos")).toStdString());
    EXPECT_EQ(window.runner().DownloadFolder(), m_home.filePath(QStringLiteral("videos")).toStdString());
}

TEST_F(ShellStartTest, TheGridWaitsBehindTheFaceUntilTheFaceShowsItsDownloadView)
{
    m_window = makeWindow();
    QString error;
    ASSERT_TRUE(m_window->Load(error)) << error.toStdString();
    m_window->show();
    QWidget* grid = m_window->view().grid();
    const QObjectList& layers = m_window->children();
    EXPECT_GT(layers.indexOf(&m_window->flash()), layers.indexOf(grid)) << "the face lies in front at first";
    EXPECT_EQ(m_window->screen().CurrentView(), "");

    settle();
    EXPECT_TRUE(grid->isVisible());
    EXPECT_GT(layers.indexOf(grid), layers.indexOf(&m_window->flash()));
}

} // namespace
