#pragma once

// The desktop's trash (as freedesktop.org lays it out), for a file that a
// completed transfer replaces: the file goes to the home trash's "files" with
// a record in its "info" that names where it came from, percent-encoded, and
// when it went, so that any desktop's trash can put it back where it was.
// Written here rather than through QFile::moveToTrash, whose record (Qt 6.4)
// leaves the path unencoded, so that a name holding "%41" came back as "A".

#include <string>

namespace trash {

// Moves the file at path to the user's home trash. False, with the file left where it is,
// when the file lies on another file system than the home (a stick), or the trash cannot
// be made or written.
bool moveToTrash(const std::string& path);

} // namespace trash
