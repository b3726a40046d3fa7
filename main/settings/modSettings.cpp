/*
 * Holds the monitoring switch and the download folder while the program runs, and moves them
 * between the settings store and the face. LoadSettings reads both, starts the clipboard agent if
 * monitoring is on, then calls PushSettings to show them. ChooseDownloadFolder changes the folder
 * in memory and in the face, and SaveSettings writes both values back.
 */
#include "settings/modSettings.h"

#include "settings/CRegister.h"
#include "settings/DownloadFolderSetting.h"
#include "settings/FaceVariables.h"
#include "settings/SettingsLog.h"
#include "settings/SettingsTable.h"

#include <QLoggingCategory>
#include <cmath>
#include <exception>
#include <utility>

modSettings::modSettings(MovieWriter setMovieVariable, AgentSwitch monitor)
    : m_setMovieVariable(std::move(setMovieVariable))
    , m_monitor(std::move(monitor))
{
}

// Keeps one failing action from stopping those after it: a std::exception is logged under the name
// in what and goes no further. Exceptions of other types still pass through.
void modSettings::step(const char* what, const std::function<void()>& run)
{
    try {
        run();
    } catch (const std::exception& error) {
        qCWarning(lcSettings) << what << "failed:" << error.what();
    }
}

// Reads the words in any case, and numbers as zero or not: "0.0" is false, "2" is true, "yes" is
// nullopt.
std::optional<bool> modSettings::readTruth(const QString& text)
{
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool isNumber = false;
    const double number = text.toDouble(&isNumber);
    // "nan" and "inf" read as doubles, but no one stores them as a truth value.
    if (isNumber && std::isfinite(number))
        return number != 0;
    return std::nullopt;
}

void modSettings::LoadSettings()
{
    const CRegister reg;
    step("Reading monitoring", [&] {
        const QString text = settingstable::text(reg, settingstable::UrlMon);
        // A missing value reads as the table's "true" and turns monitoring on, whereas an
        // unreadable one turns it off.
        m_monitorOn = readTruth(text).value_or(false);
    });
    // Must follow the reading of m_monitorOn. The agent is only ever switched on here; when
    // monitoring is off it is not called.
    step("Starting the clipboard agent", [&] {
        if (m_monitorOn)
            m_monitor(true);
    });
    step("Reading the download folder", [&] {
        QString folder = downloadfolder::load(reg);
        // A folder stored empty would put the videos at the root of the file system.
        if (folder.trimmed().isEmpty())
            folder = downloadfolder::defaultFolder();
        m_downloadFolder.setWritten(folder);
    });
    PushSettings();
}

void modSettings::SaveSettings()
{
    // Once this flag is set, a save leaves the store untouched.
    if (m_storeClosed) {
        qCDebug(lcSettings) << "The program is ending: nothing more is stored";
        return;
    }
    CRegister reg;
    if (!settingstable::store(
            reg, settingstable::UrlMon, m_monitorOn ? QStringLiteral("True") : QStringLiteral("False")))
        qCWarning(lcSettings) << "Monitoring could not be stored";
    // Tried even if monitoring could not be stored. The text as written is saved, so "~/Videos"
    // keeps its "~".
    if (!settingstable::store(reg, settingstable::DownloadDir, m_downloadFolder.written()))
        qCWarning(lcSettings) << "The download folder could not be stored";
}

// Each variable has its own step, so one that fails leaves the others shown. The download and
// convert options are set to "1" on every call, not read from a setting.
void modSettings::PushSettings()
{
    step("Showing monitoring",
        [&] { m_setMovieVariable(facevariables::AutoToDownloadList, monitorShownOn() ? "1" : "0"); });
    step("Showing the download option", [&] { m_setMovieVariable(facevariables::DownloadCheck, "1"); });
    step("Showing the convert option", [&] { m_setMovieVariable(facevariables::ConvertCheck, "1"); });
    step("Showing the download folder",
        [&] { m_setMovieVariable(facevariables::DownloadDir, m_downloadFolder.written().toStdString()); });
}

void modSettings::ChooseDownloadFolder(const QString& chosenPath)
{
    if (chosenPath.isEmpty())
        return;
    // Not wrapped in step: if the writer throws, the exception reaches the caller and the folder
    // held stays as it was. Nothing is stored until SaveSettings runs.
    m_setMovieVariable(facevariables::DownloadDir, chosenPath.toStdString());
    m_downloadFolder.setWritten(chosenPath);
}

QString modSettings::settingsFile()
{
    return settingstable::file();
}

QString modSettings::webSite()
{
    return settingstable::text(CRegister(), settingstable::WebSite);
}
