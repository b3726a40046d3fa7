#pragma once

// The per-service rules that find a video file's address in a fetched page.
// Each extractor is a pure function of the page text (bytes, one character
// per byte) and the page address. It returns the video file's address or ""
// when anything goes wrong; nothing it meets escapes it. An empty page counts
// as a page that could not be read, so it gives "" too.

#include "resolve/SiteTable.h"

#include <array>
#include <string>
#include <string_view>

using Extractor = std::string (*)(std::string_view page, std::string_view pageAddress);

std::string GetGoogleVideoLink(std::string_view page, std::string_view pageAddress);
std::string GetYoutubeLink(std::string_view page, std::string_view pageAddress);
std::string GetBoltLink(std::string_view page, std::string_view pageAddress);
std::string GetMyspaceLink(std::string_view page, std::string_view pageAddress);
std::string GetAngryAlienLink(std::string_view page, std::string_view pageAddress);
std::string GetThatVideoSiteLink(std::string_view page, std::string_view pageAddress);
std::string GetIfilmLink(std::string_view page, std::string_view pageAddress);
std::string GetBreakLink(std::string_view page, std::string_view pageAddress);
std::string GetBlipLink(std::string_view page, std::string_view pageAddress);
std::string GetDailyMotionLink(std::string_view page, std::string_view pageAddress);
std::string GetPutFileLink(std::string_view page, std::string_view pageAddress);
std::string GetZippyVideosLink(std::string_view page, std::string_view pageAddress);

namespace extractor {

// Where the services kept their video files, for the two that are built from
// pieces rather than found whole in the page.
constexpr std::string_view MySpaceMovieHost = "http://content.movies.myspace.com/";
constexpr std::string_view BreakMediaAddress = "http://media1.break.com/dnet/media/";

// Indexed by SiteId; SiteId 0 and 7 have no extractor.
constexpr std::array<Extractor, site::Highest + 1> Table {
    nullptr,
    GetGoogleVideoLink,
    GetYoutubeLink,
    GetBoltLink,
    GetMyspaceLink,
    GetAngryAlienLink,
    GetThatVideoSiteLink,
    nullptr,
    GetIfilmLink,
    GetBreakLink,
    GetBlipLink,
    GetDailyMotionLink,
    GetPutFileLink,
    GetZippyVideosLink,
};

// The extractor of a SiteId, or nullptr for one without (7, -1, out of range).
constexpr Extractor forSite(SiteId id)
{
    return id >= 0 && id < static_cast<SiteId>(Table.size()) ? Table[static_cast<std::size_t>(id)] : nullptr;
}

} // namespace extractor
