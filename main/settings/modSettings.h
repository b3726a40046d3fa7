#pragma once

// The program's two lasting settings, monitoring and the download folder:
// loaded once at start-up, kept in memory, stored only on request, and shown
// in the face. The face and the clipboard agent are reached through the two
// functions given at construction, so that this part stays free of both.

#include "settings/DownloadFolderSetting.h"

#include <QString>
#include <functional>
#include <optional>
#include <string>

class modSettings {
public:
    using MovieWriter = std::function<void(const std::string& name, const std::string& value)>;
    using AgentSwitch = std::function<void(bool bState)>;

    modSettings(MovieWriter setMovieVariable, AgentSwitch monitor);

    // Reads both settings, starts the agent when monitoring is on, then pushes them into the face.
    void LoadSettings();
    // Stores both settings as they are in memory; nothing once the store is closed.
    void SaveSettings();
    // At shutdown: what the program switches off on its way out is never stored.
    void closeStore() { m_storeClosed = true; }
    // Shows the settings in the face.
    void PushSettings();
    // Puts a folder that the user chose into the face and into memory; an empty path changes nothing.
    void ChooseDownloadFolder(const QString& chosenPath);

    bool MonitorOn() const { return m_monitorOn; }
    void setMonitorOn(bool on) { m_monitorOn = on; }
    // Monitoring that is on but cannot bring addresses (no mailbox, no clipboard to see) is
    // shown off; the stored setting keeps what the user chose.
    void setMonitorWorking(bool working) { m_monitorWorking = working; }
    bool monitorShownOn() const { return m_monitorOn && m_monitorWorking; }
    // The folder as the user wrote it, which is what is stored and shown.
    const QString& DownloadFolder() const { return m_downloadFolder.written(); }
    // The download folder's owner, which the runner asks for the folder the videos go into.
    const DownloadFolderSetting& downloadFolder() const { return m_downloadFolder; }

    // The product web site from the "Web Site" setting; empty when there is none.
    static QString webSite();
    // The file in which the settings are kept.
    static QString settingsFile();
    // "true" or "false" in any letter case, or a number (true unless 0); anything else is none.
    static std::optional<bool> readTruth(const QString& text);

private:
    // Each step of a load, save or push runs on when an earlier one failed.
    static void step(const char* what, const std::function<void()>& run);

    MovieWriter m_setMovieVariable;
    AgentSwitch m_monitor;
    bool m_monitorOn = false;
    bool m_monitorWorking = true;
    DownloadFolderSetting m_downloadFolder;
    bool m_storeClosed = false;
};
