#pragma once

// Cell texts of the download list that more than one part acts on: the list
// fills them in, the runner tests and writes them, and each screen reads them
// back. One spelling, so that a screen never misses a state.

namespace itemtexts {
inline constexpr char Waiting[] = "Waiting";
inline constexpr char Complete[] = "Complete";
inline constexpr char Error[] = "ERROR";
inline constexpr char Cancelled[] = "Cancelled";
// The FileName of a supported address until the server's answer names the file.
inline constexpr char AutoDetect[] = "Waiting (Auto Detect)";
// The FileSize before it is known.
inline constexpr char UnknownSize[] = "????";
} // namespace itemtexts
