#include "shell/FlashCommands.h"

#include "listview/DownloadListController.h"
#include "queue/ItemTexts.h"
#include "queue/ListCommands.h"
#include "queue/QueueRunner.h"
#include "settings/AnySiteSetting.h"
#include "settings/CRegister.h"
#include "settings/FaceVariables.h"
#include "settings/modSettings.h"
#include "shell/WindowActions.h"
#include "shell/WindowScreen.h"

#include <algorithm>
#include <cctype>
#include <utility>

FlashCommands::FlashCommands(Parts parts)
    : m_parts(std::move(parts))
{
    WindowActions& window = m_parts.window;
    QueueRunner& runner = m_parts.runner;
    WindowScreen& screen = m_parts.screen;
    DownloadListController& view = m_parts.view;
    m_table = {
        { "IDC_FS_Drag", [&window] { window.DragWindow(); } },
        { "IDC_FS_Minimize", [&window] { window.minimizeWindow(); } },
        { "IDC_FS_Tray", [&window] { window.hideToTray(); } },
        { "IDC_FS_Close", [&window] { window.EndMe(); } },
        { "IDC_FS_Slider", [&window] { window.hideDownloadGrid(); } },
        { "IDC_FS_Download",
            [&window, &screen] {
                window.ShowDownloadGrid();
                screen.setCurrentView("Download");
            } },
        { "IDC_FS_About",
            [&window, &screen] {
                window.hideDownloadGrid();
                screen.setCurrentView("About");
            } },
        { "IDC_FS_Settings",
            [&window, &screen] {
                window.hideDownloadGrid();
                screen.setCurrentView("Settings");
            } },
        { "IDC_FS_Help", [&window] { window.openHelp(); } },
        { "ID_FS_webSite", [&window] { window.openWebSite(); } },
        // The face gets its answer before the run begins, from the timer's tick.
        { "IDC_FS_startDownload", [&runner] { runner.tmrDownload().start(); } },
        { "IDC_FS_stopDownload", [&runner] { runner.ToggleDownloading(); } },
        { "IDC_FS_addDownloadURL", [this] { addDownloadUrl(); } },
        { "IDC_FS_selectAllD", [&view] { view.SelectAll(); } },
        { "IDC_FS_removeSelectedD", [&view] { view.RemoveSelected(); } },
        { "IDC_FS_moveUp", [&view] { view.MoveSelectedUp(); } },
        { "IDC_FS_moveDown", [&view] { view.MoveSelectedDown(); } },
        { "ID_FS_clearComplete", [&view] { view.ClearCompleted(); } },
        { "IDC_FS_retryFailed",
            [this] {
                if (m_parts.commands.RetryFailed() == 0)
                    m_parts.screen.showNotice("No failed item to retry");
            } },
        { "ID_FS_downloadBrowse",
            [this] {
                m_parts.window.ChooseDownloadFolder();
                m_parts.settings.SaveSettings();
            } },
        { "ID_FS_proxy", [this] { m_parts.window.useProxy(m_parts.GetVariable(facevariables::Proxy)); } },
        { "ID_FS_speedLimit",
            [this] { m_parts.window.useSpeedLimit(m_parts.GetVariable(facevariables::SpeedLimit)); } },
        { "ID_FS_simultaneousDownloads",
            [this] {
                m_parts.window.useSimultaneousDownloads(
                    m_parts.GetVariable(facevariables::SimultaneousDownloads));
            } },
        { "ID_FS_connections",
            [this] { m_parts.window.useConnections(m_parts.GetVariable(facevariables::Connections)); } },
        { "ID_FS_theme", [this] { m_parts.window.useTheme(m_parts.GetVariable(facevariables::Theme)); } },
        { "ID_FS_quality",
            [this] { m_parts.window.useQuality(m_parts.GetVariable(facevariables::Quality)); } },
        { "ID_FS_autoDownloadCheck", [this] { switchMonitoring(true); } },
        { "ID_FS_autoDownloadUncheck", [this] { switchMonitoring(false); } },
        { "ID_FS_anySiteCheck", [this] { switchAnySite(true); } },
        { "ID_FS_anySiteUncheck", [this] { switchAnySite(false); } },
    };
}

void FlashCommands::Flash_FSCommand(const std::string& command, const std::string& args)
{
    (void)args;
    // find adds nothing for an unknown name; operator[] would insert an empty function, and
    // calling that throws.
    const auto entry = m_table.find(command);
    if (entry != m_table.end())
        entry->second();
}

void FlashCommands::addDownloadUrl()
{
    const std::string address = m_parts.GetVariable(facevariables::VideoUrl);
    // all_of is true for an empty range, so an empty address counts as blank too. The unsigned
    // char matters: isspace is undefined for the negative values that non-ASCII bytes can have as
    // char.
    const bool blank
        = std::all_of(address.begin(), address.end(), [](unsigned char c) { return std::isspace(c) != 0; });
    if (blank)
        return;
    // The address goes to the list as typed, blanks and all.
    m_parts.commands.AddUrlToList(address);
    // Comes after the add, so that a running download looks for its row in the list as it now
    // stands.
    if (m_parts.runner.Downloading())
        m_parts.runner.FindCurrentRow();
}

void FlashCommands::switchAnySite(bool on)
{
    m_parts.runner.setAnySite(on);
    // The hint to turn it on is done with once it is on.
    if (on)
        m_parts.screen.withdrawNotice(itemtexts::NotSupportedHint);
    CRegister reg;
    if (!anysitesetting::store(reg, on))
        m_parts.screen.showNotice("The Any Site setting could not be stored");
}

void FlashCommands::switchMonitoring(bool on)
{
    // SaveSettings writes what is in memory, so setMonitorOn must come before it. If Monitor
    // throws, neither memory nor the store changes.
    m_parts.window.Monitor(on);
    m_parts.settings.setMonitorOn(on);
    m_parts.settings.SaveSettings();
}
