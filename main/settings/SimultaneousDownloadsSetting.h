#pragma once

// How many items a run downloads at once, as the settings hold it: the "Simultaneous
// Downloads" value. 1 takes the items one after another.

#include "settings/SettingsTable.h"

#include <QString>
#include <optional>

class CRegister;

namespace simultaneousdownloadssetting {
inline constexpr int defaultCount = settingstable::number(settingstable::SimultaneousDownloads.defaultText);
// Beyond this the items would mostly wait for one another's servers and the link.
inline constexpr int mostAllowed = 8;
// A whole number from 1 to mostAllowed, blanks around it allowed; nullopt for anything else.
std::optional<int> parse(const QString& text);
// The "Simultaneous Downloads" setting; defaultCount when it is missing or no such number.
int load(const CRegister& reg);
} // namespace simultaneousdownloadssetting
