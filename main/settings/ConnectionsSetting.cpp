/*
 * Turns the stored "Connections" text into a limit from 1 to 16; load hands what it read to parse.
 */
#include "settings/ConnectionsSetting.h"

#include "settings/SettingsLog.h"

#include <QLoggingCategory>

namespace connectionssetting {

std::optional<int> parse(const QString& text)
{
    return settingstable::wholeNumber(text, 1, mostAllowed);
}

int load(const CRegister& reg)
{
    const QString text = settingstable::stored(reg, settingstable::Connections);
    // A value stored empty also gives 8 without a warning, while "20" is warned about and becomes
    // 8, not 16.
    if (text.isEmpty())
        return defaultLimit;
    const std::optional<int> limit = parse(text);
    if (!limit)
        qCWarning(lcSettings) << "The Connections setting is no number from 1 to" << mostAllowed << ":"
                              << text;
    return limit.value_or(defaultLimit);
}

} // namespace connectionssetting
