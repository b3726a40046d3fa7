/*
 * Converts between the "Theme" text and a Choice. word holds the one spelling of each choice;
 * parse compares against it and store writes it, so what is stored reads back as the same choice.
 */
#include "settings/ThemeSetting.h"

#include "settings/SettingsLog.h"
#include "settings/SettingsTable.h"

#include <QLoggingCategory>

namespace themesetting {

std::optional<Choice> parse(const QString& text)
{
    const QString given = text.trimmed().toLower();
    // A new choice has to be added to this list as well as to word, or its stored text would be
    // refused. " Dark " is trimmed and lowered to "dark" and matches the third.
    for (const Choice choice : { Choice::System, Choice::Light, Choice::Dark }) {
        if (given == word(choice))
            return choice;
    }
    return std::nullopt;
}

QString word(Choice choice)
{
    switch (choice) {
    case Choice::Light:
        return QStringLiteral("light");
    case Choice::Dark:
        return QStringLiteral("dark");
    case Choice::System:
        break;
    }
    return QStringLiteral("system");
}

bool store(CRegister& reg, Choice choice)
{
    return settingstable::store(reg, settingstable::Theme, word(choice));
}

Choice load(const CRegister& reg)
{
    const QString text = settingstable::text(reg, settingstable::Theme);
    const std::optional<Choice> choice = parse(text);
    // A missing value arrives as "system" and passes quietly; one stored empty is warned about.
    if (!choice)
        qCWarning(lcSettings) << "The Theme setting is none of system, light and dark:" << text;
    return choice.value_or(Choice::System);
}

} // namespace themesetting
