#include "settings/AnySiteSetting.h"

#include "settings/CRegister.h"
#include "settings/SettingsLog.h"
#include "settings/SettingsNames.h"
#include "settings/modSettings.h"

#include <QLoggingCategory>
#include <algorithm>

namespace anysitesetting {

namespace {
QString value(const CRegister& reg, const char* name)
{
    return reg.REGGetSetting(CRegister::RootKey::CurrentUser, QLatin1String(settingsnames::Section),
        QLatin1String(name), QString());
}
} // namespace

bool load(const CRegister& reg)
{
    const QString text = value(reg, settingsnames::AnySite);
    if (text.isEmpty())
        return false;
    const std::optional<bool> on = modSettings::readTruth(text.trimmed());
    if (!on)
        qCWarning(lcSettings) << "The Any Site setting is no truth value:" << text;
    return on.value_or(false);
}

bool store(CRegister& reg, bool on)
{
    return reg.REGSaveSetting(CRegister::RootKey::CurrentUser, QLatin1String(settingsnames::Section),
        QLatin1String(settingsnames::AnySite), on ? QStringLiteral("True") : QStringLiteral("False"));
}

std::string loadUserAgent(const CRegister& reg)
{
    // A line break in an agent text would end the request's header line early and let the
    // setting write headers of its own; no control character belongs in one.
    const QString text = value(reg, settingsnames::UserAgent).trimmed();
    const bool control = std::any_of(
        text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    if (control) {
        qCWarning(lcSettings) << "The User Agent setting holds a control character; it is not used";
        return {};
    }
    return text.toStdString();
}

} // namespace anysitesetting
