#pragma once

// The agent's own copy of the services' match texts, in the main program's
// order of preference. The agent keeps no site numbers: it only tells a
// supported address from any other text, by the same test as the main program.

#include <QtGlobal>
#include <array>
#include <string_view>

namespace clip {

inline constexpr std::array<std::string_view, 12> MatchTexts { {
    "google.com",
    "youtube.com",
    "bolt.com",
    "myspace.com",
    "angryalien.com",
    "thatvideosite.com",
    "ifilm.com",
    "break.com",
    "blip.tv",
    "dailymotion.com",
    "putfile.com",
    "zippyvideos.com",
} };

// 1 when text (UTF-8) contains one of the match texts anywhere, letters A to Z
// compared without regard to case and every other byte as it is; else -1.
qint16 GetPathType(std::string_view text);

} // namespace clip
