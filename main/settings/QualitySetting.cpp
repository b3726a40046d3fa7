/*
 * Converts between the "Quality" text and an optional height limit, where nullopt means no limit.
 * parse also returns nullopt for text it can't read, so load relies on its ok flag to know when to
 * warn.
 */
#include "settings/QualitySetting.h"

#include "settings/SettingsLog.h"
#include "settings/SettingsTable.h"

#include <QLoggingCategory>

namespace qualitysetting {

namespace {
// The word for the highest bandwidth.
constexpr QLatin1StringView Best("best");
} // namespace

std::optional<int> parse(const QString& text, bool* ok)
{
    QString value = text.trimmed().toLower();
    // Set before the first return, so that "best" and an empty text count as read; only the end of
    // the function turns it to false.
    if (ok)
        *ok = true;
    if (value.isEmpty() || value == Best)
        return std::nullopt;
    // "720P" was lowered to "720p" and becomes "720" here; a lone "p" becomes empty and fails the
    // number test below.
    if (value.endsWith(QLatin1Char('p')))
        value.chop(1);
    bool isNumber = false;
    const int height = value.toInt(&isNumber);
    // No picture is taller than a few thousand lines.
    if (isNumber && height > 0 && height <= 10000)
        return height;
    if (ok)
        *ok = false;
    return std::nullopt;
}

std::optional<int> load(const CRegister& reg)
{
    const QString text = settingstable::text(reg, settingstable::Quality);
    bool ok = true;
    const std::optional<int> limit = parse(text, &ok);
    if (!ok)
        qCWarning(lcSettings) << "The Quality setting is neither \"best\" nor a height:" << text;
    return limit;
}

QString text(std::optional<int> limit)
{
    return limit ? QString::number(*limit) : QString(Best);
}

bool store(CRegister& reg, std::optional<int> limit)
{
    return settingstable::store(reg, settingstable::Quality, text(limit));
}

} // namespace qualitysetting
