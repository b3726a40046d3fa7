#include "settings/ProxySetting.h"

#include "settings/CRegister.h"
#include "settings/SettingsNames.h"

namespace proxysetting {

QString load(const CRegister& reg)
{
    return reg
        .REGGetSetting(CRegister::RootKey::CurrentUser, QLatin1String(settingsnames::Section),
            QLatin1String(settingsnames::Proxy), QString())
        .trimmed();
}

bool store(CRegister& reg, const QString& text)
{
    return reg.REGSaveSetting(CRegister::RootKey::CurrentUser, QLatin1String(settingsnames::Section),
        QLatin1String(settingsnames::Proxy), text.trimmed());
}

} // namespace proxysetting
