#include "settings/AnySiteSetting.h"

#include "settings/SettingsLog.h"
#include "settings/SettingsTable.h"
#include "settings/modSettings.h"

#include <QLoggingCategory>
#include <algorithm>

namespace anysitesetting {

bool load(const CRegister& reg)
{
    const QString text = settingstable::text(reg, settingstable::AnySite);
    if (text.isEmpty())
        return false;
    const std::optional<bool> on = modSettings::readTruth(text.trimmed());
    if (!on)
        qCWarning(lcSettings) << "The Any Site setting is no truth value:" << text;
    return on.value_or(false);
}

bool store(CRegister& reg, bool on)
{
    return settingstable::store(
        reg, settingstable::AnySite, on ? QStringLiteral("True") : QStringLiteral("False"));
}

std::string loadUserAgent(const CRegister& reg)
{
    // A line break in an agent text would end the request's header line early and let the
    // setting write headers of its own; no control character belongs in one.
    const QString text = settingstable::text(reg, settingstable::UserAgent).trimmed();
    const bool control = std::any_of(
        text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    if (control) {
        qCWarning(lcSettings) << "The User Agent setting holds a control character; it is not used";
        return {};
    }
    return text.toStdString();
}

} // namespace anysitesetting
