#pragma once

// The addresses in a page of any site that may be its video, in the order they
// are tried: a <video>'s own source and its <source>s, the page's video meta
// tags, the VideoObjects of its JSON-LD, links to media files, and the HLS or
// DASH addresses that a player's configuration in an inline script names.
//
// The page is read with libxml2's HTML parser, event by event, so that no tree
// is built: a large or hostile page costs time and memory in proportion to its
// size, and the number of candidates kept and the depth of JSON read are bounded.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct VideoCandidate {
    enum class Kind { VideoElement, MetaTag, JsonLd, Link, Script };

    Kind kind = Kind::VideoElement;
    // Where it was found, as a reader of the page would name it: "<video src>",
    // "<source src> type=video/mp4", "<meta property=og:video:url>", "JSON-LD contentUrl",
    // "<a href>", "<script> string".
    std::string where;
    // The line of the page it stands on, 1 for the first.
    int line = 0;
    // The address, absolute (resolved against <base href> and the page's address), entities
    // and escapes decoded, percent-encoded where it needs to be; http or https only.
    std::string address;
};

struct PageVideos {
    std::vector<VideoCandidate> candidates;
    // The page's og:title, else its <title>, blanks run together; "" when it has neither.
    std::string title;
    // Addresses that were found but not taken: not http or https, or beyond the bound.
    std::size_t passedOver = 0;
};

namespace videocandidates {
// The most candidates kept for a page; the rest are passed over.
inline constexpr std::size_t MaxCandidates = 1000;
// page: the page's bytes as the server sent them; pageAddress: the address it came from.
PageVideos read(std::string_view page, std::string_view pageAddress);
} // namespace videocandidates
