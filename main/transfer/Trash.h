#pragma once

// The desktop's trash (freedesktop.org), for a file that a completed transfer
// replaces. QFile::moveToTrash does the work; this looks first that the home
// trash is there and ours to write, since moveToTrash falls back to the current
// folder when it finds no trash, and tries names without end when it cannot
// write the trash's record of the file.

#include <string>

namespace trash {

// Moves the file at path to the user's home trash. False, with the file left where it is,
// when the file lies on another file system than the home (a stick), or the trash cannot
// be made or written.
bool moveToTrash(const std::string& path);

} // namespace trash
