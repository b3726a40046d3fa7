#pragma once

// The "Speed Limit" setting: the most kilobytes (of 1024 bytes) a second that all the
// transfers of the program receive together; none when missing or 0.

#include <QString>
#include <cstdint>
#include <optional>

class CRegister;

namespace speedlimitsetting {
// Far beyond any link; keeps the bytes a second well inside their type.
inline constexpr std::int64_t mostKilobytes = 100'000'000;
// A whole number of kilobytes a second from 0 to mostKilobytes, blanks around it allowed;
// nullopt for anything else.
std::optional<std::int64_t> parse(const QString& text);
// The setting in bytes a second; 0 (no limit) when it is missing or no such number.
std::int64_t load(const CRegister& reg);
// Stores a number that parse took; true when it was written.
bool store(CRegister& reg, std::int64_t kilobytes);
} // namespace speedlimitsetting
