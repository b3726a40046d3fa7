#pragma once

// The main window and the program's composition root: it builds the parts
// (the list, the runner, the transfer component, the face, the grid, the tray
// and its menu, the settings), wires their signals, and carries out what the
// face asks of the window itself. What each part does lives in that part.

#include "platform/MessagePump.h"
#include "queue/DownloadQueue.h"
#include "queue/ListStore.h"
#include "settings/modSettings.h"
#include "shell/FlashCommands.h"
#include "shell/MonitorSwitch.h"
#include "shell/ProgramHelp.h"
#include "shell/SettingsFields.h"
#include "shell/SpeedLimitSwitch.h"
#include "shell/WindowActions.h"
#include "shell/WindowGeometry.h"

#include <QDBusConnection>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class ColourScheme;
class DesktopNotifier;
class DownloadListController;
class FileManager;
class FlashHost;
class ItemActions;
class HelpWindow;
class MonitorIntake;
class MonitorPort;
class Prompt;
class RunNotifications;
class ShutdownSequence;
class SysTray;
class WindowScreen;
class frmMenu;
class modhook;

namespace platform {
class MailboxReceiver;
}

class frmMain : public QWidget, private WindowActions {
    Q_OBJECT
public:
    // What the window reaches outside itself, so that a test can stand in for the desktop.
    struct Desktop {
        // The folder that holds the face, the help and the clipboard agent.
        QString programDir;
        Prompt& prompt;
        MonitorPort& monitor;
        // Opens the folder chooser at startFolder; chosen hears the chosen path, or empty when
        // cancelled, now or once the chooser closes.
        std::function<void(QWidget* owner, const QString& title, const QString& startFolder,
            std::function<void(const QString& folder)> chosen)>
            browseForFolder;
        // Opens a document or web address in the user's program for it.
        std::function<bool(const QUrl&)> openUrl;
        // Whether the machine is connected; the system's own answer when empty.
        QueueRunner::ConnectivityCheck isConnected;
        // Where fetched pages are kept.
        std::string parseFilePath;
        // The mailbox into which the clipboard agent hands addresses; none in some tests.
        platform::MailboxReceiver* txtMonitor = nullptr;
        // Ends the program's event loop with status 0; QCoreApplication::exit when empty.
        std::function<void()> quit;
        // Where the download list is kept between starts; the user's data folder when empty.
        QString listFolder = {};
        // Where the notification server and the file manager are asked; the session bus when
        // not given.
        std::optional<QDBusConnection> bus = {};
    };

    explicit frmMain(Desktop desktop);
    ~frmMain() override;

    // Start-up in its order: the layout with the face, the menu, the settings, the hooks.
    // False with the reason when the face cannot be shown; the window must not be used then.
    bool Load(QString& error);

    void Flash_FSCommand(const QString& command, const QString& args);
    // Adds the addresses to the list as one batch, with one refresh of the grid; nothing once
    // the shutdown has begun.
    ListCommands::Added addAddresses(const QStringList& addresses);
    void SetMovieVariable(const std::string& name, const std::string& value);

    // The parts, for the clipboard intake and for tests.
    DownloadList& list() { return m_queue.list(); }
    QueueRunner& runner() { return m_queue.runner(); }
    ListCommands& commands() { return m_queue.commands(); }
    ListStore& store() { return m_store; }
    DownloadListController& view() { return *m_view; }
    WindowScreen& screen() { return *m_screen; }
    FlashHost& flash() { return *m_flash; }
    modSettings& settings() { return m_settings; }
    frmMenu& menu() { return *m_menu; }
    SysTray& tray() { return *m_tray; }
    const SpeedLimitSwitch& speedLimit() const { return m_speedLimit; }
    ItemActions& itemActions() { return *m_itemActions; }
    modhook& hooks() { return *m_hooks; }
    // The help window once it has been opened; null before.
    HelpWindow* help() const { return m_help.window(); }
    QTimer& tmrend() { return m_tmrend; }
    bool ended() const;
    bool menuLoaded() const { return m_menu != nullptr; }

    // The orderly shutdown; the event loop ends with status 0.
    void EndMe() override;
    // The same shutdown without the question about a run: the system asked the program to end.
    void terminate();
    // Monitoring on starts the clipboard agent; off tells it to exit.
    void Monitor(bool bState) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void LayoutWindow(QString& error, bool& loaded);
    static std::string aboutText();
    // The settings file as the About view names it.
    static QString settingsFileShown();

    // WindowActions
    void DragWindow() override;
    void minimizeWindow() override;
    void hideToTray() override;
    void hideDownloadGrid() override;
    void ShowDownloadGrid() override;
    void openHelp() override;
    void openWebSite() override;
    void ChooseDownloadFolder() override;
    void useProxy(const std::string& text) override;
    void useSpeedLimit(const std::string& text) override;
    void useSimultaneousDownloads(const std::string& text) override;
    void useConnections(const std::string& text) override;
    void useTheme(const std::string& text) override;
    void useQuality(const std::string& text) override;

    void onTrayRightButton();
    // Shows the window when hidden or minimized, hides it to the tray when shown.
    void onTrayLeftButton();
    // Brings the window back from the tray, from minimized, from wherever it is.
    void bringBack();
    void onMenuDownload();
    void onMenuMonitor(bool bState);
    // Links dropped on the window, added as typed ones; those already listed are said.
    void addDropped(const QStringList& addresses);
    // The face and the grid in the dark colours, or the light ones.
    void wearFace(bool dark);
    // The address field holds text that the user typed and has not added (see MonitorIntake).
    bool addressFieldInUse(const std::string& lastShown) const;

    // The members' order matters: each is built from those above it and goes before them.
    // The widgets that the window shows are its Qt children and owned by it alone (held here
    // as plain pointers); every other part is owned by its member.
    Desktop m_desktop;
    WindowGeometry m_geometry;
    ProgramHelp m_help;
    MessagePump m_pump;
    FlashHost* m_flash;
    // Made by m_queue as its screen, over its list: declared before it, so that they outlive it.
    std::unique_ptr<DownloadListController> m_view;
    std::unique_ptr<WindowScreen> m_screen;
    DownloadQueue m_queue;
    SpeedLimitSwitch m_speedLimit;
    SettingsFields m_settingsFields;
    ListStore m_store;
    modSettings m_settings;
    MonitorSwitch m_monitorSwitch;
    std::unique_ptr<FlashCommands> m_fsCommands;
    std::unique_ptr<frmMenu> m_menu;
    SysTray* m_tray;
    FileManager* m_fileManager;
    DesktopNotifier* m_notifier;
    // The face the window wears, light or dark; made when the settings are read.
    ColourScheme* m_colourScheme = nullptr;
    std::unique_ptr<ItemActions> m_itemActions;
    std::unique_ptr<modhook> m_hooks;
    std::unique_ptr<MonitorIntake> m_intake;
    QTimer m_tmrend;
    // The folder chooser is open.
    bool m_choosingFolder = false;
    std::unique_ptr<ShutdownSequence> m_shutdown;
    std::unique_ptr<RunNotifications> m_runNotifications;
};
