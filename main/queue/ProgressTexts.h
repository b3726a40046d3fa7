#pragma once

// The status texts of an item under way that carry a figure: the page fetch's
// percentage, the transfer's percentage (or byte count), and the bytes of a
// transfer whose size is unknown. Each is statusTextOf the ItemState of that
// name, for callers that still hand the list a text.

#include <cstdint>
#include <string>

struct RunProgress;

namespace progresstexts {
// "Preparing (n%)" up to 100, "Preparing..." beyond (a fetch that reports bytes).
std::string preparing(std::int64_t progress);
// The whole number in decimal, no "%": the grid draws it as a bar.
std::string transferred(std::int64_t progress);
// The formatted byte count followed directly by "so far..".
std::string bytesSoFar(std::int64_t bytes);
// "Retrying in 4 s (2 of 5)": the wait before retry of retries.
std::string retrying(std::int64_t seconds, int retry, int retries);

// Where a run is, as the window's status line and the terminal's live line say it:
// "Item 2 of 5 · 1.2 MB/s · 0:42 left", with several at once "3 downloading · 4.2 MB/s · 1:10 left".
std::string runProgress(const RunProgress& progress);
// A time to go: "0:42", "12:05", "1:02:09".
std::string duration(std::int64_t seconds);
} // namespace progresstexts
