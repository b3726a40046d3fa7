#pragma once

// How a video file's local name follows from its address, the name that the
// server proposed and the service it came from.

#include "resolve/SiteTable.h"

#include <string>
#include <string_view>

namespace filenamerule {

inline constexpr std::size_t MaxLength = 100; // the width of the list's name column
inline constexpr std::size_t MaxYoutubeLength = 35;

// The name for a video file at link whose server proposed remoteName (may be empty).
// Control characters that the server put in either are left out.
std::string deriveFileName(std::string_view link, std::string_view remoteName, SiteId siteId);
// The name for a media file found for an address of no known service: the server's name,
// else the page's title with the extension that the answer's type gives, else the last
// part of the media address's path; cleaned and cut as deriveFileName does.
std::string anySiteFileName(std::string_view mediaUrl, std::string_view remoteName, std::string_view title,
    std::string_view extension);
// name with " (number)" before its extension ("clip (2).flv"), cut before the
// mark where the file system would not take it whole.
std::string numberedName(std::string_view name, int number);
// Whether name, joined to a folder, names a file in that folder: not empty, no "/", and
// neither "." nor "..".
bool namesAFileInItsFolder(std::string_view name);

} // namespace filenamerule
