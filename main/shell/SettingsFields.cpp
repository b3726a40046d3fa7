#include "shell/SettingsFields.h"

#include "settings/CRegister.h"
#include "settings/FaceVariables.h"
#include "settings/ProxySetting.h"
#include "settings/SpeedLimitSetting.h"
#include "shell/ShellLog.h"
#include "shell/SpeedLimitSwitch.h"
#include "transfer/Download.h"

#include <QString>
#include <optional>

SettingsFields::SettingsFields(Download& download, SpeedLimitSwitch& speedLimit,
    VariableWriter SetMovieVariable, std::function<void(const std::string&)> showNotice)
    : m_download(download)
    , m_speedLimit(speedLimit)
    , m_setVariable(std::move(SetMovieVariable))
    , m_showNotice(std::move(showNotice))
{
}

std::string SettingsFields::proxyFieldText() const
{
    return m_proxy.kind() == ProxyChoice::Kind::Direct ? std::string() : m_proxy.shown();
}

void SettingsFields::showProxy()
{
    m_setVariable(facevariables::Proxy, proxyFieldText());
}

void SettingsFields::showSpeedLimit()
{
    m_setVariable(facevariables::SpeedLimit, std::to_string(m_speedLimit.configured() / 1024));
}

void SettingsFields::useProxy(const std::string& text)
{
    // The field shows "***" for the password in use: given back unchanged, it keeps it.
    const std::optional<ProxyChoice> choice = text == proxyFieldText() ? m_proxy : ProxyChoice::parse(text);
    if (!choice) {
        m_showNotice(
            "A proxy is \"system\", nothing for none, or an address (http://, https://, socks5h://)");
        showProxy();
        return;
    }
    m_proxy = *choice;
    m_download.setProxy(m_proxy);
    CRegister reg;
    if (!proxysetting::store(reg, QString::fromStdString(m_proxy.withoutPassword())))
        qCWarning(lcShell) << "The Proxy setting could not be saved";
    showProxy();
    if (m_proxy.hasPassword())
        m_showNotice("The proxy's password is used until Tarvik ends; it is not saved");
}

void SettingsFields::useSpeedLimit(const std::string& text)
{
    const std::optional<std::int64_t> kilobytes = speedlimitsetting::parse(QString::fromStdString(text));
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
