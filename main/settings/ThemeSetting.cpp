#include "settings/ThemeSetting.h"

#include "settings/SettingsLog.h"
#include "settings/SettingsTable.h"

#include <QLoggingCategory>

namespace themesetting {

std::optional<Choice> parse(const QString& text)
{
    const QString word = text.trimmed().toLower();
    if (word == QLatin1String("system"))
        return Choice::System;
    if (word == QLatin1String("light"))
        return Choice::Light;
    if (word == QLatin1String("dark"))
        return Choice::Dark;
    return std::nullopt;
}

Choice load(const CRegister& reg)
{
    const QString text = settingstable::text(reg, settingstable::Theme);
    const std::optional<Choice> choice = parse(text);
    if (!choice)
        qCWarning(lcSettings) << "The Theme setting is none of system, light and dark:" << text;
    return choice.value_or(Choice::System);
}

} // namespace themesetting
