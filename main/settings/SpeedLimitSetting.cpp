/*
 * Reads and writes the "Speed Limit" value, which is stored in kilobytes a second. parse and store
 * work in that unit while load returns bytes, so a result of load must be divided by 1024 before
 * it is given to store.
 */
#include "settings/SpeedLimitSetting.h"

#include "settings/SettingsLog.h"
#include "settings/SettingsTable.h"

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
    constexpr std::int64_t byDefault = settingstable::number(settingstable::SpeedLimit.defaultText);
    const QString text = settingstable::stored(reg, settingstable::SpeedLimit);
    if (text.isEmpty())
        return byDefault * 1024;
    const std::optional<std::int64_t> kilobytes = parse(text);
    if (!kilobytes)
        qCWarning(lcSettings) << "The Speed Limit setting is no number of KB/s from 0 to" << mostKilobytes
                              << ":" << text;
    // "500" gives 512000. The largest accepted value gives 102,400,000,000, which needs the 64-bit
    // type.
    return kilobytes.value_or(byDefault) * 1024;
}

bool store(CRegister& reg, std::int64_t kilobytes)
{
    return settingstable::store(reg, settingstable::SpeedLimit, QString::number(kilobytes));
}

} // namespace speedlimitsetting
