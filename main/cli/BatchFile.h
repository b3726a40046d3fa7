#pragma once

// Addresses read from a file, one a line, as command-line downloaders take them.

#include <optional>
#include <string>
#include <vector>

namespace batchfile {
// "-" reads standard input. Blank lines and lines starting with "#" are skipped; the
// whitespace around an address goes. Nothing when the file cannot be read.
std::optional<std::vector<std::string>> read(const std::string& path);
} // namespace batchfile
