#pragma once

// Addresses read from a file, one a line, as command-line downloaders take them.

#include <string>
#include <vector>

namespace batchfile {

struct Batch {
    enum class Outcome {
        Read,
        // The file cannot be opened or read.
        Unreadable,
        // A signal arrived while reading: a terminal or a quiet pipe may never end.
        Interrupted,
    };
    Outcome outcome = Outcome::Read;
    std::vector<std::string> addresses;
};

// "-" reads standard input. Blank lines and lines starting with "#" are skipped; the
// whitespace around an address goes. Reading stops as Interrupted once interruptDescriptor
// (when not -1) has something to read.
Batch read(const std::string& path, int interruptDescriptor = -1);

} // namespace batchfile
