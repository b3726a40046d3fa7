#pragma once

// The supported video services and how an address is recognised as one of
// theirs: the first match text, in ascending SiteId order, that occurs
// anywhere in the address, letters compared without regard to case.

#include <array>
#include <string_view>

using SiteId = int;

namespace site {
constexpr SiteId Unsupported = -1;
constexpr SiteId GoogleVideo = 1;
constexpr SiteId YouTube = 2;
constexpr SiteId Bolt = 3;
constexpr SiteId MySpace = 4;
constexpr SiteId AngryAlien = 5;
constexpr SiteId ThatVideoSite = 6;
// 7 is never produced.
constexpr SiteId IFilm = 8;
constexpr SiteId Break = 9;
constexpr SiteId Blip = 10;
constexpr SiteId DailyMotion = 11;
constexpr SiteId PutFile = 12;
constexpr SiteId ZippyVideos = 13;
constexpr SiteId Highest = 13;

struct Entry {
    SiteId id;
    std::string_view matchText;
};

constexpr std::array<Entry, 12> Table { {
    { GoogleVideo, "google.com" },
    { YouTube, "youtube.com" },
    { Bolt, "bolt.com" },
    { MySpace, "myspace.com" },
    { AngryAlien, "angryalien.com" },
    { ThatVideoSite, "thatvideosite.com" },
    { IFilm, "ifilm.com" },
    { Break, "break.com" },
    { Blip, "blip.tv" },
    { DailyMotion, "dailymotion.com" },
    { PutFile, "putfile.com" },
    { ZippyVideos, "zippyvideos.com" },
} };
} // namespace site

SiteId GetSiteId(std::string_view address);
