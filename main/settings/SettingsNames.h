#pragma once

// Where the program keeps its two settings, and their value names.

namespace settingsnames {
inline constexpr char Section[] = "Software\\Quillon Tarvik\\Settings";
inline constexpr char DownloadDir[] = "Download Dir";
inline constexpr char UrlMon[] = "URL Mon";
// The product web site that the face's web-site button opens; the help's About section when empty.
inline constexpr char WebSite[] = "Web Site";
// How many connections a transfer may open to one file; 8 when missing, 1 for one.
inline constexpr char Connections[] = "Connections";
} // namespace settingsnames
