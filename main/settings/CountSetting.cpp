#include "settings/CountSetting.h"

#include "settings/SettingsLog.h"

#include <QLoggingCategory>

std::optional<int> CountSetting::parse(const QString& text) const
{
    return settingstable::wholeNumber(text, 1, m_mostAllowed);
}

int CountSetting::load(const CRegister& reg) const
{
    const QString text = settingstable::stored(reg, m_entry);
    if (text.isEmpty())
        return defaultCount();
    const std::optional<int> count = parse(text);
    if (!count)
        qCWarning(lcSettings).noquote()
            << QStringLiteral("The %1 setting is no number from 1 to %2: \"%3\"")
                   .arg(QLatin1String(m_entry.name), QString::number(m_mostAllowed), text);
    return count.value_or(defaultCount());
}
