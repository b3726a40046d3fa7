#pragma once

// Why a stream cannot be downloaded, in the words its item shows.

#include <QtGlobal>
#include <cstddef>
#include <stdexcept>
#include <string>

class StreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace streamtexts {
inline constexpr char Live[] = "Live streams are not supported";
inline constexpr char Protected[] = "This video is protected (DRM) and cannot be downloaded";
inline constexpr char TooManyPieces[] = "The stream names more than 100,000 pieces";
inline constexpr char TooLarge[] = "The stream's playlist is larger than 16 MiB";
inline constexpr char Loop[] = "The stream's playlists refer to each other in a loop";
inline constexpr char TooDeep[] = "The stream's playlists are nested too deep";
inline constexpr char Unreadable[] = "The stream's playlist could not be read";
inline constexpr char NoPieces[] = "The stream names no pieces";
inline constexpr char BadAddress[] = "The stream names an address that is not http or https";
} // namespace streamtexts

namespace streamlimits {
// Playlists and manifests are read up to this size.
inline constexpr qsizetype maxTextBytes = 16 * 1024 * 1024;
inline constexpr std::size_t maxPieces = 100000;
// A master playlist may name media playlists; nothing deeper.
inline constexpr int maxNesting = 2;
} // namespace streamlimits
