/*
 * Takes what is entered in the face's settings fields, applies it and saves it. The use methods
 * share one path: parse the text, put the value into the running program, store it through
 * CRegister, then write the value in force back to the field. Text that does not parse changes
 * nothing, and the write-back replaces it with the old value. A value that cannot be stored still
 * applies. showChoices() fills the members behind four of the fields, so it belongs before their
 * first use.
 */
#include "shell/SettingsFields.h"

#include "queue/DownloadQueue.h"
#include "queue/QueueConfig.h"
#include "settings/CRegister.h"
#include "settings/FaceVariables.h"
#include "settings/ProxySetting.h"
#include "settings/QualitySetting.h"
#include "settings/SpeedLimitSetting.h"
#include "shell/ColourScheme.h"
#include "shell/ShellLog.h"
#include "shell/SpeedLimitSwitch.h"
#include "transfer/Download.h"

#include <QString>
#include <optional>

SettingsFields::SettingsFields(DownloadQueue& queue, SpeedLimitSwitch& speedLimit,
    VariableWriter SetMovieVariable, std::function<void(const std::string&)> showNotice)
    : m_queue(queue)
    , m_speedLimit(speedLimit)
    , m_setVariable(std::move(SetMovieVariable))
    , m_showNotice(std::move(showNotice))
{
}

std::string SettingsFields::proxyFieldText() const
{
    // A direct connection shows as an empty field, which is also how the user asks for no proxy.
    return m_proxy.kind() == ProxyChoice::Kind::Direct ? std::string() : m_proxy.shown();
}

void SettingsFields::showProxy()
{
    m_setVariable(facevariables::Proxy, proxyFieldText());
}

void SettingsFields::showSpeedLimit()
{
    // The switch counts in bytes and the field in KB: 512000 shows as 500, and any remainder is
    // dropped.
    m_setVariable(facevariables::SpeedLimit, std::to_string(m_speedLimit.configured() / 1024));
}

void SettingsFields::useProxy(const std::string& text)
{
    // The field shows "***" for the password in use: given back unchanged, it keeps it.
    const std::optional<ProxyChoice> choice = text == proxyFieldText() ? m_proxy : ProxyChoice::parse(text);
    if (!choice) {
        m_showNotice(
            "A proxy is \"system\", nothing for none, or an address (http://, https://, socks5h://)");
        // m_proxy has not changed, so this puts back the text of the proxy still in use.
        showProxy();
        return;
    }
    // Set before showProxy() below, which builds the field's text from this member.
    m_proxy = *choice;
    m_queue.download().setProxy(m_proxy);
    CRegister reg;
    // Only the form without the password is saved; the full choice stays in m_proxy and is handed
    // to the queue's download.
    if (!proxysetting::store(reg, QString::fromStdString(m_proxy.withoutPassword())))
        qCWarning(lcShell) << "The Proxy setting could not be saved";
    showProxy();
    if (m_proxy.hasPassword())
        m_showNotice("The proxy's password is used until Tarvik ends; it is not saved");
}

void SettingsFields::useSpeedLimit(const std::string& text)
{
    const std::optional<std::int64_t> kilobytes = speedlimitsetting::parse(QString::fromStdString(text));
    // Refused text leaves the limit as it was. An entry of 500 is configured as 512000 bytes but
    // stored as 500, so the saved setting stays in KB.
    if (!kilobytes) {
        m_showNotice("A speed limit is a whole number of KB/s, 0 for none");
    } else {
        // A limit chosen here holds at once, also where the tray's switch had turned it off.
        m_speedLimit.setConfigured(*kilobytes * 1024);
        CRegister reg;
        if (!speedlimitsetting::store(reg, *kilobytes))
            qCWarning(lcShell) << "The Speed Limit setting could not be saved";
    }
    showSpeedLimit();
}

void SettingsFields::showChoices(const QueueConfig& config, ColourScheme& scheme, themesetting::Choice theme)
{
    m_simultaneous = config.simultaneous;
    m_connections = config.connections;
    m_quality = config.streamHeightLimit;
    m_theme = theme;
    // Only the address is kept, so the scheme must live as long as useTheme() may be called.
    m_colourScheme = &scheme;
    showSimultaneousDownloads();
    showConnections();
    showTheme();
    showQuality();
}

void SettingsFields::showSimultaneousDownloads()
{
    m_setVariable(facevariables::SimultaneousDownloads, std::to_string(m_simultaneous));
}

void SettingsFields::showConnections()
{
    m_setVariable(facevariables::Connections, std::to_string(m_connections));
}

void SettingsFields::showTheme()
{
    m_setVariable(facevariables::Theme, themesetting::word(m_theme).toStdString());
}

void SettingsFields::showQuality()
{
    m_setVariable(facevariables::Quality, qualitysetting::text(m_quality).toStdString());
}

// For a value that is already in force but could not be stored: both the log and the user are
// told, and the value is not rolled back.
void SettingsFields::warnUnsaved(const char* setting)
{
    qCWarning(lcShell) << "The" << setting << "setting could not be saved";
    m_showNotice(std::string("The ") + setting + " setting could not be saved; it holds until Tarvik ends");
}

void SettingsFields::useSimultaneousDownloads(const std::string& text)
{
    const CountSetting& setting = countsetting::SimultaneousDownloads;
    // Text that parse() refuses skips the whole block without a notice; the last line of the
    // method then puts the old count back in the field.
    if (const std::optional<int> count = setting.parse(QString::fromStdString(text))) {
        m_simultaneous = *count;
        m_queue.setSimultaneousDownloads(*count);
        CRegister reg;
        if (!setting.store(reg, *count))
            warnUnsaved("Simultaneous Downloads");
        // The run under way keeps the count it began with.
        QueueRunner& runner = m_queue.runner();
        // Told only when the two counts differ. With a run begun at 3 and 5 entered, the notice
        // says 5 from the next start and 3 for this run; entering 3 again says nothing.
        if (runner.Downloading() && runner.simultaneousDownloads() != *count)
            m_showNotice(std::to_string(*count) + " at once from the next start; this run keeps "
                + std::to_string(runner.simultaneousDownloads()));
    }
    showSimultaneousDownloads();
}

void SettingsFields::useConnections(const std::string& text)
{
    const CountSetting& setting = countsetting::Connections;
    if (const std::optional<int> count = setting.parse(QString::fromStdString(text))) {
        m_connections = *count;
        // Unlike the simultaneous count, this one is handed on without a look at the run under
        // way.
        m_queue.setConnections(*count);
        CRegister reg;
        if (!setting.store(reg, *count))
            warnUnsaved("Connections");
    }
    showConnections();
}

void SettingsFields::useTheme(const std::string& text)
{
    if (const std::optional<themesetting::Choice> choice
        = themesetting::parse(QString::fromStdString(text))) {
        m_theme = *choice;
        // Null until showChoices() has run; until then a choice is saved and shown but not applied
        // to a scheme.
        if (m_colourScheme)
            m_colourScheme->setChoice(*choice);
        CRegister reg;
        if (!themesetting::store(reg, *choice))
            warnUnsaved("Theme");
    }
    showTheme();
}

void SettingsFields::useQuality(const std::string& text)
{
    // A flag of its own is needed because a missing limit is a valid choice: an empty optional
    // alone could not tell that choice from refused text.
    bool ok = false;
    const std::optional<int> limit = qualitysetting::parse(QString::fromStdString(text), &ok);
    if (ok) {
        m_quality = limit;
        m_queue.runner().setStreamHeightLimit(limit);
        CRegister reg;
        if (!qualitysetting::store(reg, limit))
            warnUnsaved("Quality");
    }
    showQuality();
}
