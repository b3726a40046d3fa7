#include "shell/frmMain.h"

#include "face/FaceSize.h"
#include "listview/DownloadGrid.h"
#include "listview/DownloadListController.h"
#include "listview/Prompt.h"
#include "monitor/MonitorIntake.h"
#include "platform/MailboxReceiver.h"
#include "queue/QueueConfig.h"
#include "settings/CRegister.h"
#include "settings/FaceVariables.h"
#include "settings/ThemeSetting.h"
#include "shell/ColourScheme.h"
#include "shell/CompletedFileRename.h"
#include "shell/DesktopNotifier.h"
#include "shell/FileManager.h"
#include "shell/FlashHost.h"
#include "shell/FolderChooser.h"
#include "shell/ItemActions.h"
#include "shell/KeyboardPaths.h"
#include "shell/LinkDropTarget.h"
#include "shell/RunNotifications.h"
#include "shell/ShellLog.h"
#include "shell/ShutdownSequence.h"
#include "shell/SysTray.h"
#include "shell/WindowAccessibility.h"
#include "shell/WindowScreen.h"
#include "shell/frmMenu.h"
#include "shell/modhook.h"
#include "transfer/Download.h"
#include "transfer/http/SpeedLimit.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QResizeEvent>
#include <QTableView>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace {
// The icon beside the program: drawn as SVG, with plainer pictures for the small sizes of a
// tray or a task bar; the desktop's own copy when the folder has none.
QIcon programIcon(const QString& programDir)
{
    const QDir icons(QDir(programDir).filePath(QStringLiteral("icons")));
    if (!icons.exists(QStringLiteral("tarvik.svg")))
        return QIcon::fromTheme(QStringLiteral(TARVIK_DESKTOP_ID));
    QIcon icon(icons.filePath(QStringLiteral("tarvik.svg")));
    for (int size : { 16, 24, 32, 48 }) {
        const QString png = icons.filePath(QStringLiteral("%1x%1/tarvik.png").arg(size));
        if (QFileInfo::exists(png))
            icon.addFile(png, QSize(size, size));
    }
    return icon;
}

QDBusConnection busOf(const frmMain::Desktop& desktop)
{
    return desktop.bus ? *desktop.bus : QDBusConnection::sessionBus();
}
} // namespace

frmMain::frmMain(Desktop desktop)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    , m_desktop(std::move(desktop))
    , m_geometry(*this, QSize(facesize::Width, facesize::Height))
    , m_help(*this, m_desktop.programDir, m_desktop.openUrl,
          [this](const std::string& text) { m_screen->showNotice(text); })
    , m_flash(new FlashHost(this))
    , m_queue(
          m_desktop.parseFilePath,
          [this](DownloadList& list, Download&) -> QueueScreen& {
              m_view = std::make_unique<DownloadListController>(list, m_desktop.prompt, m_pump, this);
              m_screen = std::make_unique<WindowScreen>(
                  *m_view, *m_flash, m_desktop.prompt, [this] { return m_menu.get(); });
              return *m_screen;
          },
          m_desktop.isConnected)
    , m_settingsFields(
          m_queue, m_speedLimit,
          [this](const std::string& name, const std::string& value) { SetMovieVariable(name, value); },
          [this](const std::string& text) { m_screen->showNotice(text); })
    , m_store(m_queue.list(), m_desktop.listFolder)
    , m_settings([this](const std::string& name, const std::string& value) { SetMovieVariable(name, value); },
          [this](bool on) { Monitor(on); })
    , m_monitorSwitch(
          m_desktop.monitor, m_settings,
          [this](const std::string& name, const std::string& value) { SetMovieVariable(name, value); },
          [this](std::string text) { m_screen->setStatusText(std::move(text)); })
    , m_tray(new SysTray(programIcon(m_desktop.programDir), this))
    , m_fileManager(new FileManager(busOf(m_desktop), m_desktop.openUrl, this))
    , m_notifier(new DesktopNotifier(
          busOf(m_desktop), QStringLiteral(TARVIK_DESKTOP_ID),
          [this](const QString& title, const QString& text) {
              // The balloon comes from the tray icon, where the desktop shows one.
              if (m_tray->intray())
                  m_tray->notify(title, text);
          },
          this))
{
    windowaccessibility::install();
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Tarvik"));
    setWindowIcon(programIcon(m_desktop.programDir));

    m_fsCommands = std::make_unique<FlashCommands>(
        FlashCommands::Parts { *this, [this](const std::string& name) { return m_flash->GetVariable(name); },
            runner(), *m_screen, commands(), *m_view, m_settings });
    m_hooks = std::make_unique<modhook>(
        this, m_flash, m_view->grid(), [this](int direction) { m_view->scrollOneLine(direction); });

    new KeyboardPaths(*this, *m_flash, *m_view->grid(),
        { [this] { Flash_FSCommand(QStringLiteral("IDC_FS_Help"), {}); }, [this] { EndMe(); } });
    m_view->setFileRenamer([this](const QString& oldName, const QString& newName) {
        return completedfile::rename(QString::fromStdString(runner().DownloadFolder()), oldName, newName);
    });
    // A failed item's reason stands in the status line while its row is the selected one, and
    // the last failure's while nothing is selected.
    connect(m_view.get(), &DownloadListController::currentFailureChanged, this,
        [this](const QString& reason) { m_screen->setSelectedFailure(reason.toStdString()); });
    connect(m_view.get(), &DownloadListController::newestFailureChanged, this,
        [this](const QString& reason) { m_screen->setNewestFailure(reason.toStdString()); });
    connect(m_flash, &FlashHost::FSCommand, this, &frmMain::Flash_FSCommand);

    m_itemActions = std::make_unique<ItemActions>(
        list(), runner(), commands(), *m_screen, *m_fileManager, m_desktop.openUrl);
    connect(m_view.get(), &DownloadListController::openRequested, this,
        [this](int position) { m_itemActions->open(position); });
    connect(m_view.get(), &DownloadListController::showInFolderRequested, this,
        [this](int position) { m_itemActions->showInFolder(position); });
    connect(m_view.get(), &DownloadListController::copyVideoAddressRequested, this,
        [this](int position) { m_itemActions->copyVideoAddress(position); });
    connect(m_view.get(), &DownloadListController::retryRequested, this,
        [this](const std::vector<int>& positions) { m_itemActions->retry(positions); });
    m_view->setVideoAddressKnown([this](int position) { return m_itemActions->hasVideoAddress(position); });
    connect(m_fileManager, &FileManager::cannotShow, this, [this](const QString& folder) {
        m_screen->showNotice(tr("No file manager showed %1").arg(folder).toStdString());
    });
    auto* drops = new LinkDropTarget(*m_flash, *m_view->grid()->viewport(), this);
    connect(drops, &LinkDropTarget::linksDropped, this, &frmMain::addDropped);
    connect(drops, &LinkDropTarget::nothingToAdd, this,
        [this] { m_screen->showNotice(tr("Nothing to add: the drop held no web address").toStdString()); });
    m_screen->setTrayTip([this](const std::string& tip) { m_tray->setTraytip(QString::fromStdString(tip)); });
    connect(m_tray, &SysTray::rightButton, this, &frmMain::onTrayRightButton);
    connect(m_tray, &SysTray::leftButton, this, &frmMain::onTrayLeftButton);

    if (m_desktop.txtMonitor) {
        m_intake = std::make_unique<MonitorIntake>(*m_desktop.txtMonitor,
            MonitorIntake::windowOf(
                commands(), runner(), [this](const std::string& name, const std::string& value) {
                    SetMovieVariable(name, value);
                }));
        m_intake->setAddressFieldInUse(
            [this](const std::string& lastShown) { return addressFieldInUse(lastShown); });
        connect(m_intake.get(), &MonitorIntake::agentCannotWatch, this,
            [this](const QString& reason) { m_monitorSwitch.agentCannotWatch(reason); });
    }

    m_tmrend.setSingleShot(true);
    m_tmrend.setInterval(200);
    connect(&m_tmrend, &QTimer::timeout, this, &frmMain::EndMe);
    m_shutdown = std::make_unique<ShutdownSequence>(
        ShutdownSequence::Parts { *this, runner(), *m_screen, m_desktop.prompt, m_tmrend,
            [this] {
                if (m_desktop.txtMonitor && m_intake)
                    m_desktop.txtMonitor->disconnect(m_intake.get());
            },
            *m_hooks, m_geometry, [this](bool bState) { Monitor(bState); }, m_settings,
            [this] { m_menu.reset(); }, m_store, *m_tray,
            [this] {
                if (m_desktop.quit)
                    m_desktop.quit();
                else
                    QCoreApplication::exit(0);
            } });
    m_runNotifications = std::make_unique<RunNotifications>(RunNotifications::Parts { *this, *m_shutdown,
        runner(), list(), *m_screen, *m_notifier, *m_fileManager, [this] { bringBack(); } });
}

frmMain::~frmMain()
{
    list().setChangeListener({});
}

bool frmMain::Load(QString& error)
{
    bool loaded = false;
    LayoutWindow(error, loaded);
    if (!loaded) {
        // Nothing is left to show: a click on the icon must not bring up a blank window.
        m_tray->setIntray(false);
        m_shutdown->endUnshown();
        return false;
    }

    m_menu = std::make_unique<frmMenu>();
    connect(m_menu.get(), &frmMenu::showWindowChosen, this, &frmMain::bringBack);
    connect(m_menu.get(), &frmMenu::downloadChosen, this, &frmMain::onMenuDownload);
    connect(m_menu.get(), &frmMenu::monitorChosen, this, &frmMain::onMenuMonitor);
    connect(m_menu.get(), &frmMenu::limitSpeedChosen, this, [this](bool on) { m_speedLimit.setOn(on); });
    connect(m_menu.get(), &frmMenu::exitChosen, &m_tmrend, qOverload<>(&QTimer::start));

    m_settings.LoadSettings();
    QueueConfig config = QueueConfig::fromSettings(CRegister());
    config.folder = &m_settings.downloadFolder();
    // The tray menu's "Limit speed" switches the setting's budget.
    m_speedLimit.setConfigured(config.speedLimit->rate());
    config.speedLimit = m_speedLimit.limit();
    m_settingsFields.showSpeedLimit();
    const themesetting::Choice theme = themesetting::load(CRegister());
    m_colourScheme = new ColourScheme(busOf(m_desktop), theme, this);
    connect(m_colourScheme, &ColourScheme::darkChanged, this, &frmMain::wearFace);
    wearFace(m_colourScheme->dark());
    m_settingsFields.showChoices(config, *m_colourScheme, theme);
    if (!config.proxySettingRead)
        qCWarning(lcShell) << "The Proxy setting is no proxy's address; connecting directly";
    m_settingsFields.setProxy(config.proxy);
    m_queue.configure(config);
    SetMovieVariable(facevariables::AnySite, config.anySite ? "1" : "0");
    m_settingsFields.showProxy();
    m_hooks->StartHook();

    // The list as the last start left it, before any address of this start.
    const std::string restored = m_store.restore();
    list().setChangeListener([this] { m_store.listChanged(); });
    connect(&m_store, &ListStore::saveFailed, this,
        [this](const QString& text) { m_screen->showNotice(text.toStdString()); });
    if (!list().IsListEmpty())
        m_view->refreshList();
    if (!restored.empty())
        m_screen->showNotice(restored);

    // Centred at the first show.
    m_geometry.centre();
    return true;
}

void frmMain::LayoutWindow(QString& error, bool& loaded)
{
    m_tray->setIntray(true);
    // Laid out at the default size first, where the face and the grid's columns are designed.
    resize(facesize::Width, facesize::Height);
    m_flash->setGeometry(rect());
    m_flash->raise();

    loaded = m_flash->LoadMovie(QDir(m_desktop.programDir).filePath(QStringLiteral("Main.qml")), error);
    if (!loaded)
        return;

    // Behind the face until the face shows its Download view.
    // Where the face says, now and whenever the face moves it.
    m_view->grid()->setGeometry(m_flash->gridPlace());
    connect(m_flash, &FlashHost::gridPlaceChanged, m_view->grid(),
        [this] { m_view->grid()->setGeometry(m_flash->gridPlace()); });
    m_view->FormatDownloadGrid(true);
    // A removed item takes the part of its unfinished transfer with it, after a question; the
    // one being downloaded stops first.
    m_view->setRemovedItemHandler([this](const DownloadItem& item) { runner().itemRemoved(item); });
    m_view->setUnfinishedCheck(
        [this](const DownloadItem& item) { return runner().holdsUnfinishedDownload(item); });
    SetMovieVariable(facevariables::AboutText, aboutText());
    SetMovieVariable(facevariables::SettingsFile, settingsFileShown().toStdString());
    resize(m_geometry.startSize());
    m_flash->setGeometry(rect());
}

void frmMain::resizeEvent(QResizeEvent* event)
{
    // The face takes the whole window and lays itself out, and the grid with it, around gridPlace.
    m_flash->setGeometry(QRect(QPoint(0, 0), event->size()));
    QWidget::resizeEvent(event);
}

void frmMain::showEvent(QShowEvent* event)
{
    m_geometry.shown();
    QWidget::showEvent(event);
}

QString frmMain::settingsFileShown()
{
    // The home folder as ~, as a person writes it; the file as the store finds it now.
    QString file = QDir::toNativeSeparators(modSettings::settingsFile());
    const QString home = QDir::toNativeSeparators(QDir::homePath());
    if (!home.isEmpty() && home != QLatin1String("/") && file.startsWith(home + QDir::separator()))
        return QLatin1Char('~') + file.mid(home.size());
    return file;
}

std::string frmMain::aboutText()
{
    return "Version " TARVIK_VERSION_MAJOR "." TARVIK_VERSION_MINOR ".0." TARVIK_VERSION_PATCH "\r\n"
           "Tarvik is an easy to use program to download video files from google,youtube,iFilm and other "
           "video "
           "sharing sites to your PC.";
}

void frmMain::SetMovieVariable(const std::string& name, const std::string& value)
{
    m_flash->SetVariable(name, value);
}

void frmMain::Flash_FSCommand(const QString& command, const QString& args)
{
    // After the shutdown no command is handled.
    if (ended())
        return;
    m_fsCommands->Flash_FSCommand(command.toStdString(), args.toStdString());
}

ListCommands::Added frmMain::addAddresses(const QStringList& addresses)
{
    if (ended() || addresses.isEmpty())
        return {};
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(addresses.size()));
    for (const QString& address : addresses)
        texts.push_back(address.toStdString());
    return commands().AddUrlsToList(texts);
}

void frmMain::addDropped(const QStringList& addresses)
{
    const ListCommands::Added added = addAddresses(addresses);
    // A batch that added nothing has said so already.
    if (added.added > 0 && added.alreadyListed > 0)
        m_screen->showNotice(tr("%n already in the list", nullptr, added.alreadyListed).toStdString());
}

void frmMain::DragWindow()
{
    m_geometry.drag();
}

void frmMain::minimizeWindow()
{
    showMinimized();
}

void frmMain::hideToTray()
{
    // Hidden with no tray icon to click, the window could never be brought back.
    if (!SysTray::hostAvailable()) {
        // Some desktops do not minimize either (a tiling compositor): the user is told why
        // the window stays.
        m_screen->showNotice(tr("No notification area on this desktop to hide Tarvik in: minimized instead, "
                                "where the desktop allows it")
                                 .toStdString());
        showMinimized();
        return;
    }
    hide();
    m_tray->setIntray(true);
}

void frmMain::hideDownloadGrid()
{
    m_view->grid()->hide();
}

void frmMain::ShowDownloadGrid()
{
    m_view->grid()->show();
    m_view->grid()->raise();
}

void frmMain::openHelp()
{
    m_help.openHelp();
}

void frmMain::openWebSite()
{
    m_help.openWebSite();
}

void frmMain::ChooseDownloadFolder()
{
    // One chooser at a time; the window's own clicks cannot reach it while one is open.
    if (std::exchange(m_choosingFolder, true))
        return;
    m_desktop.browseForFolder(this,
        QStringLiteral("Please select the desired Download directory then press Ok."),
        m_settings.downloadFolder().path(), [this, alive = QPointer<frmMain>(this)](const QString& path) {
            // A choice that comes after the shutdown has begun is not kept.
            if (!alive)
                return;
            m_choosingFolder = false;
            if (ended())
                return;
            m_settings.ChooseDownloadFolder(path);
            // Said now, not at the first download into it.
            if (!path.isEmpty() && !FolderChooser::canWriteIn(path))
                m_desktop.prompt.warn(
                    tr("Tarvik cannot save videos in %1: files cannot be made in this folder. "
                       "Choose another folder, or allow writing in this one.")
                        .arg(QDir::toNativeSeparators(path))
                        .toStdString(),
                    "Tarvik", Prompt::Icon::Warning);
        });
}

void frmMain::useProxy(const std::string& text)
{
    m_settingsFields.useProxy(text);
}

void frmMain::wearFace(bool dark)
{
    m_view->setDarkFace(dark);
    m_desktop.prompt.setDarkFace(dark);
    m_help.setDarkFace(dark);
    SetMovieVariable(facevariables::ColourScheme, dark ? "dark" : "light");
}

void frmMain::useSpeedLimit(const std::string& text)
{
    m_settingsFields.useSpeedLimit(text);
}

void frmMain::useSimultaneousDownloads(const std::string& text)
{
    m_settingsFields.useSimultaneousDownloads(text);
}

void frmMain::useConnections(const std::string& text)
{
    m_settingsFields.useConnections(text);
}

void frmMain::useTheme(const std::string& text)
{
    m_settingsFields.useTheme(text);
}

void frmMain::useQuality(const std::string& text)
{
    m_settingsFields.useQuality(text);
}

void frmMain::Monitor(bool bState)
{
    m_monitorSwitch.Monitor(bState);
}

bool frmMain::addressFieldInUse(const std::string& lastShown) const
{
    const QString text = m_flash->typedAddress();
    return !text.isEmpty() && text != QString::fromStdString(lastShown).trimmed()
        && !m_queue.list().contains(text.toStdString());
}

void frmMain::EndMe()
{
    m_shutdown->shutDown(true);
}

void frmMain::terminate()
{
    m_shutdown->shutDown(false);
}

bool frmMain::ended() const
{
    return m_shutdown->ended();
}

void frmMain::closeEvent(QCloseEvent* event)
{
    // Alt+F4, the task bar or the window manager close the program as its own close button does;
    // the shutdown hides the window itself.
    event->ignore();
    EndMe();
}

void frmMain::onTrayRightButton()
{
    if (ended())
        return;
    raise();
    activateWindow();
    if (!m_menu)
        return;
    m_menu->mnuMonitor()->setChecked(m_settings.monitorShownOn());
    m_menu->mnuLimitSpeed()->setEnabled(m_speedLimit.available());
    m_menu->mnuLimitSpeed()->setChecked(m_speedLimit.isOn());
    m_menu->popup(QCursor::pos());
}

void frmMain::onTrayLeftButton()
{
    if (ended())
        return;
    if (isVisible() && !isMinimized())
        hideToTray();
    else
        bringBack();
}

void frmMain::bringBack()
{
    if (ended())
        return;
    // A window still marked minimized would be mapped minimized again, also after the window
    // manager restored it behind Qt's back; one kept maximized stays so.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void frmMain::onMenuDownload()
{
    // The entry reads "Stop Downloading" exactly while the run is on.
    Flash_FSCommand(runner().runState() == RunState::Running ? QStringLiteral("IDC_FS_stopDownload")
                                                             : QStringLiteral("IDC_FS_startDownload"),
        QString());
}

void frmMain::onMenuMonitor(bool bState)
{
    Monitor(bState);
    // The face's box follows; the setting is stored only by the face's own box.
    m_settings.PushSettings();
}
