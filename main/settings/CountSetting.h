#pragma once

// The settings that hold how many of something at once, a whole number from 1 to a
// bound: 1 is one at a time.

#include "settings/SettingsTable.h"

#include <QString>
#include <optional>

class CRegister;

class CountSetting {
public:
    constexpr CountSetting(SettingEntry entry, int mostAllowed)
        : m_entry(entry)
        , m_mostAllowed(mostAllowed)
    {
    }
    constexpr int defaultCount() const { return settingstable::number(m_entry.defaultText); }
    constexpr int mostAllowed() const { return m_mostAllowed; }
    // A whole number from 1 to mostAllowed(), blanks around it allowed; nullopt for anything else.
    std::optional<int> parse(const QString& text) const;
    // The stored count; a whole number beyond the bounds holds as the nearest of them (0 as 1,
    // 20 as the most), and defaultCount() stands for one that is missing or no whole number.
    int load(const CRegister& reg) const;
    // Stores a count that parse took; true when it was written.
    bool store(CRegister& reg, int count) const;

private:
    SettingEntry m_entry;
    int m_mostAllowed;
};

namespace countsetting {
// How many connections a transfer may open to one file: "Connections". More than 16 would
// burden a server for little gain.
inline constexpr CountSetting Connections { settingstable::Connections, 16 };
// How many items a run downloads at once: "Simultaneous Downloads". Beyond 8 the items would
// mostly wait for one another's servers and the link.
inline constexpr CountSetting SimultaneousDownloads { settingstable::SimultaneousDownloads, 8 };
} // namespace countsetting
