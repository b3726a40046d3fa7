#pragma once

// How many connections a transfer may open to one file, as the settings hold it:
// the "Connections" value. 1 keeps every transfer on one connection.

#include "settings/SettingsTable.h"

#include <QString>
#include <optional>

class CRegister;

namespace connectionssetting {
inline constexpr int defaultLimit = settingstable::number(settingstable::Connections.defaultText);
// More than this would burden a server for little gain.
inline constexpr int mostAllowed = 16;
// A whole number from 1 to mostAllowed, blanks around it allowed; nullopt for anything else.
std::optional<int> parse(const QString& text);
// The "Connections" setting; defaultLimit when it is missing or no such number.
int load(const CRegister& reg);
} // namespace connectionssetting
