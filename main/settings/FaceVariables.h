#pragma once

// Every variable of the face that the program writes or reads, by its name
// as the face's root has it ("_root.NAME" is the root's string property NAME).
// They lie here, at the lowest layer that writes them (the settings show
// themselves in the face), so that the monitor and the window read the same.

namespace facevariables {
inline constexpr char VideoUrl[] = "_root.video_url";
inline constexpr char DownloadDir[] = "_root.download_dir";
inline constexpr char AutoToDownloadList[] = "_root.autoToDownloadList_CB";
// The "Any Site" switch: "1" on, "0" off.
inline constexpr char AnySite[] = "_root.anySite_CB";
inline constexpr char DownloadCheck[] = "_root.Download_CB";
inline constexpr char ConvertCheck[] = "_root.Convert_CB";
inline constexpr char AboutText[] = "_root.aboutTxt";
// The run's state as the start button and the tabs show it: "0" while a run is on, "1" when idle.
inline constexpr char StartDownload[] = "_root.startDownload";
inline constexpr char DownloadButton[] = "_root.downloadBtn";
inline constexpr char DownloadTab[] = "_root.downloadTab";
inline constexpr char DownloadButtonTab[] = "_root.downloadBtnTab";
// The status line's text: the run's progress, a notice about the list; the line's own when empty.
inline constexpr char StatusText[] = "_root.statusText";
// The file that holds the settings, as the About view names it.
inline constexpr char SettingsFile[] = "_root.settingsFile";
// The Proxy setting as the settings card shows it ("" direct, "system", an address with "***"
// for its password), and as its field gives it back with ID_FS_proxy.
inline constexpr char Proxy[] = "_root.proxy";
// The Speed Limit setting in KB/s as the settings card shows it ("0" for none), and as its field
// gives it back with ID_FS_speedLimit.
inline constexpr char SpeedLimit[] = "_root.speedLimit";
// The face the window wears: "light" or "dark".
inline constexpr char ColourScheme[] = "_root.colourScheme";
// The settings view's choices as the program holds them, and as the view gives them back with
// its commands: "Simultaneous Downloads" ("1" to "8", ID_FS_simultaneousDownloads),
// "Connections" ("1" to "16", ID_FS_connections), "Theme" ("system", "light", "dark",
// ID_FS_theme) and "Quality" ("best" or a height, ID_FS_quality).
inline constexpr char SimultaneousDownloads[] = "_root.simultaneousDownloads";
inline constexpr char Connections[] = "_root.connections";
inline constexpr char Theme[] = "_root.theme";
inline constexpr char Quality[] = "_root.quality";

inline constexpr const char* All[] = { VideoUrl, DownloadDir, AutoToDownloadList, DownloadCheck, ConvertCheck,
    AboutText, StartDownload, DownloadButton, DownloadTab, DownloadButtonTab, StatusText, SettingsFile,
    AnySite, Proxy, SpeedLimit, ColourScheme, SimultaneousDownloads, Connections, Theme, Quality };
} // namespace facevariables
