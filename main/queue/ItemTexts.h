#pragma once

#include <string_view>

// Cell texts of the download list that more than one part acts on: the list
// fills them in, the runner tests and writes them, and each screen reads them
// back. One spelling, so that a screen never misses a state. The texts that
// carry a figure are made by ProgressTexts.h.

namespace itemtexts {
inline constexpr char Waiting[] = "Waiting";
inline constexpr char Complete[] = "Complete";
inline constexpr char Error[] = "ERROR";
inline constexpr char Cancelled[] = "Cancelled";
inline constexpr char NotSupported[] = "Link is not supported";
// What the window says of such an item: the switch that would try it.
inline constexpr char NotSupportedHint[]
    = "Link is not supported: turn on \"Find videos on other sites\" in the settings to try it";
// The page has arrived; the video's transfer comes next.
inline constexpr char StartDownloading[] = "Start Downloading...";
// Every status of a page fetch begins so: "Preparing (45%)", "Preparing...".
inline constexpr char PreparingPrefix[] = "Preparing";
// Ends the status of a transfer whose size is unknown: "1.2 MBso far..".
inline constexpr char SoFarSuffix[] = "so far..";
// Begins the status of an item whose request waits to be asked again:
// "Retrying in 4 s (2 of 5)".
inline constexpr char RetryingPrefix[] = "Retrying in ";
// The FileName of a supported address until the server's answer names the file.
inline constexpr char AutoDetect[] = "Waiting (Auto Detect)";
// The FileName of an item that resolution found unsupported, or without a video in its page.
inline constexpr char UnsupportedLinkName[] = "Un supported link";
inline constexpr char ProcessFailedName[] = "Process failed.";
// Whether a FileName is one the list shows where no file is named yet, so that the
// item's file takes the name its server or its link gives.
inline bool namesNoFile(std::string_view name)
{
    return name == AutoDetect || name == UnsupportedLinkName || name == ProcessFailedName || name == Error;
}
// The FileSize before it is known, and of a file that exists but whose size the server kept.
inline constexpr char UnknownSize[] = "????";
inline constexpr char SizeNotGiven[] = "0";
} // namespace itemtexts
