#pragma once

// Where the program keeps its settings, and their value names.

namespace settingsnames {
inline constexpr char Section[] = "Software\\Quillon Tarvik\\Settings";
inline constexpr char DownloadDir[] = "Download Dir";
inline constexpr char UrlMon[] = "URL Mon";
// The product web site that the face's web-site button opens; the help's About section when empty.
inline constexpr char WebSite[] = "Web Site";
// How many connections a transfer may open to one file; 8 when missing, 1 for one.
inline constexpr char Connections[] = "Connections";
// The picture of a stream of many pieces: "best" when missing, else the tallest height allowed.
inline constexpr char Quality[] = "Quality";
// The window's size at the last shutdown, "<width>x<height>"; the default size when missing.
inline constexpr char WindowSize[] = "Window Size";
// Whether an address of no known service is tried as a page of any site, or a media file;
// off when missing or "False".
inline constexpr char AnySite[] = "Any Site";
// The agent text of every request, the known services' and any site's alike; each has its
// own when missing or empty.
inline constexpr char UserAgent[] = "User Agent";
// How requests reach the network: a direct connection when missing or empty, "system" for
// the environment's proxy variables, else a proxy's address (without its password).
inline constexpr char Proxy[] = "Proxy";
// The most KB/s (of 1024 bytes) that all transfers receive together; none when missing or 0.
inline constexpr char SpeedLimit[] = "Speed Limit";
} // namespace settingsnames
