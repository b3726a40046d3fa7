#pragma once

// The status texts of an item under way that carry a figure: the page fetch's
// percentage, the transfer's percentage (or byte count), and the bytes of a
// transfer whose size is unknown. Each is statusTextOf the ItemState of that
// name, for callers that still hand the list a text.

#include <cstdint>
#include <string>

namespace progresstexts {
// "Preparing (n%)" up to 100, "Preparing..." beyond (a fetch that reports bytes).
std::string preparing(std::int64_t progress);
// The whole number in decimal, no "%": the grid draws it as a bar.
std::string transferred(std::int64_t progress);
// The formatted byte count followed directly by "so far..".
std::string bytesSoFar(std::int64_t bytes);
// "Retrying in 4 s (2 of 5)": the wait before retry of retries.
std::string retrying(std::int64_t seconds, int retry, int retries);
} // namespace progresstexts
