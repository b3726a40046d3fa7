/*
 * Passes the "Proxy" text to and from the settings table, trimmed both ways, so blanks alone count
 * as empty.
 */
#include "settings/ProxySetting.h"

#include "settings/SettingsTable.h"

namespace proxysetting {

QString load(const CRegister& reg)
{
    return settingstable::text(reg, settingstable::Proxy).trimmed();
}

bool store(CRegister& reg, const QString& text)
{
    return settingstable::store(reg, settingstable::Proxy, text.trimmed());
}

} // namespace proxysetting
