#pragma once

// Every value the program keeps in its settings: the name it has in the settings file, the
// kind of text it holds and the text that stands in for it when it is missing. Every reader
// takes its name and default from here, and the README's settings table is checked against
// this one.
//
// To add a setting: one entry below (its name, kind and default), the entry in All, a reader
// beside the others in this folder that reads it with settingstable::stored or ::text, and a
// row in the README's table under "Settings".

#include <QString>
#include <array>
#include <optional>
#include <string_view>

class CRegister;

struct SettingEntry {
    enum class Kind {
        Truth, // "True" or "False"
        Number, // a whole number
        Text,
        Folder,
        Size, // "<width>x<height>"
    };

    std::string_view name;
    Kind kind;
    // The stored text that a missing value stands for; empty where there is none (the
    // reader's header says what the program does then).
    std::string_view defaultText;
};

namespace settingstable {

// Where the settings are kept.
inline constexpr char Section[] = "Software\\Quillon Tarvik\\Settings";

// The folder into which videos are saved.
inline constexpr SettingEntry DownloadDir { "Download Dir", SettingEntry::Kind::Folder,
#ifdef Q_OS_WIN
    "C:\\Downloaded Videos"
#else
    "~/Downloaded Videos"
#endif
};
// Whether the clipboard is monitored for video addresses.
inline constexpr SettingEntry UrlMon { "URL Mon", SettingEntry::Kind::Truth, "true" };
// The product web site that the face's web-site button opens; the help's About section when none.
inline constexpr SettingEntry WebSite { "Web Site", SettingEntry::Kind::Text, "" };
// How many connections a transfer may open to one file, from 1 to 16; 1 keeps one.
inline constexpr SettingEntry Connections { "Connections", SettingEntry::Kind::Number, "8" };
// The picture of a stream of many pieces: "best", or the tallest height allowed.
inline constexpr SettingEntry Quality { "Quality", SettingEntry::Kind::Text, "best" };
// The window's size at the last shutdown; the face's own size when none.
inline constexpr SettingEntry WindowSize { "Window Size", SettingEntry::Kind::Size, "" };
// Whether an address of no known service is tried as a page of any site, or a media file.
inline constexpr SettingEntry AnySite { "Any Site", SettingEntry::Kind::Truth, "False" };
// The agent text of every request, the known services' and any site's alike; each kind has
// its own when there is none.
inline constexpr SettingEntry UserAgent { "User Agent", SettingEntry::Kind::Text, "" };
// How requests reach the network: directly when there is none, "system" for the environment's
// proxy variables, else a proxy's address (never its password).
inline constexpr SettingEntry Proxy { "Proxy", SettingEntry::Kind::Text, "" };
// The most KB/s (of 1024 bytes) that all transfers receive together; 0 for none.
inline constexpr SettingEntry SpeedLimit { "Speed Limit", SettingEntry::Kind::Number, "0" };
// The window's face: "system" follows the desktop's colour scheme, "light" or "dark" is one.
inline constexpr SettingEntry Theme { "Theme", SettingEntry::Kind::Text, "system" };

// How many items a run downloads at once, from 1 to 8; 1 takes them one after another.
inline constexpr SettingEntry SimultaneousDownloads { "Simultaneous Downloads", SettingEntry::Kind::Number,
    "1" };

inline constexpr std::array All { DownloadDir, UrlMon, WebSite, Connections, Quality, WindowSize, AnySite,
    UserAgent, Proxy, SpeedLimit, Theme, SimultaneousDownloads };

// The stored text of a setting, as written (a value stored empty reads empty); missing when
// there is none.
QString stored(const CRegister& reg, const SettingEntry& setting, const QString& missing = QString());
// The stored text of a setting, or its default when it is missing.
QString text(const CRegister& reg, const SettingEntry& setting);
// The default as text.
QString defaultOf(const SettingEntry& setting);
// Stores a setting's text; true when it was written.
bool store(CRegister& reg, const SettingEntry& setting, const QString& value);
// The file in which the settings are kept.
QString file();

// A whole number from least to most, blanks around it allowed; nullopt for anything else.
std::optional<int> wholeNumber(const QString& text, int least, int most);

// A default that is a whole number, as a number (for constants that must agree with the table).
constexpr int number(std::string_view digits)
{
    int value = 0;
    for (const char digit : digits)
        value = value * 10 + (digit - '0');
    return value;
}

} // namespace settingstable
