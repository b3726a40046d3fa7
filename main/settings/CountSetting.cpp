/*
 * Reads and stores a count kept as text, for the table entry and upper bound the object was built
 * with. load tries parse first, and only when that refuses does it read the text again without the
 * bounds, to tell a number out of range from a text that is no number.
 */
#include "settings/CountSetting.h"

#include "settings/SettingsLog.h"

#include <QLoggingCategory>
#include <algorithm>
#include <limits>

std::optional<int> CountSetting::parse(const QString& text) const
{
    return settingstable::wholeNumber(text, 1, m_mostAllowed);
}

int CountSetting::load(const CRegister& reg) const
{
    const QString text = settingstable::stored(reg, m_entry);
    if (text.isEmpty())
        return defaultCount();
    if (const std::optional<int> count = parse(text))
        return *count;
    // With a bound of 8, "-3" passes here and is clamped to 1; "2.5" or "99999999999", which
    // overflows int, gives nullopt and so the default.
    const std::optional<int> whole
        = settingstable::wholeNumber(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (!whole) {
        qCWarning(lcSettings).noquote()
            << QStringLiteral("The %1 setting is no number from 1 to %2: \"%3\"")
                   .arg(QLatin1String(m_entry.name), QString::number(m_mostAllowed), text);
        return defaultCount();
    }
    const int held = std::clamp(*whole, 1, m_mostAllowed);
    qCWarning(lcSettings).noquote() << QStringLiteral("The %1 setting %2 is outside 1 to %3: %4 holds")
                                           .arg(QLatin1String(m_entry.name), text.trimmed(),
                                               QString::number(m_mostAllowed), QString::number(held));
    return held;
}

bool CountSetting::store(CRegister& reg, int count) const
{
    return settingstable::store(reg, m_entry, QString::number(count));
}
