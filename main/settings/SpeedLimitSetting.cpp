#include "settings/SpeedLimitSetting.h"

#include "settings/CRegister.h"
#include "settings/SettingsLog.h"
#include "settings/SettingsNames.h"

#include <QLoggingCategory>

namespace speedlimitsetting {

std::optional<std::int64_t> parse(const QString& text)
{
    bool isNumber = false;
    const qlonglong value = text.trimmed().toLongLong(&isNumber);
    if (!isNumber || value < 0 || value > mostKilobytes)
        return std::nullopt;
    return value;
}

std::int64_t load(const CRegister& reg)
{
    const QString text = reg.REGGetSetting(CRegister::RootKey::CurrentUser,
        QLatin1String(settingsnames::Section), QLatin1String(settingsnames::SpeedLimit), QString());
    if (text.isEmpty())
        return 0;
    const std::optional<std::int64_t> kilobytes = parse(text);
    if (!kilobytes)
        qCWarning(lcSettings) << "The Speed Limit setting is no number of KB/s from 0 to" << mostKilobytes
                              << ":" << text;
    return kilobytes.value_or(0) * 1024;
}

} // namespace speedlimitsetting
