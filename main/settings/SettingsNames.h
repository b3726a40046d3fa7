#pragma once

// Where the program keeps its two settings, and their value names.

namespace settingsnames {
inline constexpr char Section[] = "Software\\Quillon Tarvik\\Settings";
inline constexpr char DownloadDir[] = "Download Dir";
inline constexpr char UrlMon[] = "URL Mon";
} // namespace settingsnames
