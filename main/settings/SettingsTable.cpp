/*
 * The settings' shared way into CRegister: the reads, writes and file lookup here use the current
 * user's root and the one Section. Entries supply the value name and default, and the callers
 * interpret the text.
 */
#include "settings/SettingsTable.h"

#include "settings/CRegister.h"

namespace settingstable {

namespace {
constexpr auto User = CRegister::RootKey::CurrentUser;

QString latin1(std::string_view text)
{
    // A string_view need not end in a null character, so its length is passed along.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
} // namespace

QString stored(const CRegister& reg, const SettingEntry& setting, const QString& missing)
{
    return reg.REGGetSetting(User, QLatin1String(Section), latin1(setting.name), missing);
}

QString text(const CRegister& reg, const SettingEntry& setting)
{
    // The default stands in only for a value that can't be read; one stored empty stays empty.
    return stored(reg, setting, defaultOf(setting));
}

QString defaultOf(const SettingEntry& setting)
{
    return latin1(setting.defaultText);
}

std::optional<int> wholeNumber(const QString& text, int least, int most)
{
    bool isNumber = false;
    // toInt also fails on overflow and on fractions, so "99999999999" and "8.5" give nullopt
    // whatever the bounds.
    const int value = text.trimmed().toInt(&isNumber);
    if (!isNumber || value < least || value > most)
        return std::nullopt;
    return value;
}

bool store(CRegister& reg, const SettingEntry& setting, const QString& value)
{
    return reg.REGSaveSetting(User, QLatin1String(Section), latin1(setting.name), value);
}

QString file()
{
    return CRegister::REGFileName(User, QLatin1String(Section));
}

} // namespace settingstable
