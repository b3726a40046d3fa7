/*
 * Turns the stored "Simultaneous Downloads" text into a count from 1 to 8; load hands what it read
 * to parse.
 */
#include "settings/SimultaneousDownloadsSetting.h"

#include "settings/SettingsLog.h"

#include <QLoggingCategory>

namespace simultaneousdownloadssetting {

std::optional<int> parse(const QString& text)
{
    return settingstable::wholeNumber(text, 1, mostAllowed);
}

int load(const CRegister& reg)
{
    const QString text = settingstable::stored(reg, settingstable::SimultaneousDownloads);
    // A value stored empty also gives the default of 1 without a warning; "20" is warned about and
    // becomes 1, not 8.
    if (text.isEmpty())
        return defaultCount;
    const std::optional<int> count = parse(text);
    if (!count)
        qCWarning(lcSettings) << "The Simultaneous Downloads setting is no number from 1 to" << mostAllowed
                              << ":" << text;
    return count.value_or(defaultCount);
}

} // namespace simultaneousdownloadssetting
