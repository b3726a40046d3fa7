#pragma once

// Reads the text of an HLS playlist: a master playlist that names variants
// and renditions, or a media playlist that names the pieces themselves.
// Addresses come out resolved against the playlist's own address. What
// cannot be downloaded (live, DRM, an address that is not http) is refused
// with a StreamError that says why.

#include "streams/StreamPlan.h"

#include <string>
#include <string_view>
#include <vector>

namespace hlsplaylist {

struct Variant {
    std::string url;
    qint64 bandwidth = 0;
    int height = 0;
    // The GROUP-ID of the audio renditions that go with it; empty when its audio is inside.
    std::string audioGroup;
    // Its CODECS name no video codec: the sound alone.
    bool audioOnly = false;
};

struct Rendition {
    std::string type;
    std::string groupId;
    // Empty when the rendition is carried inside the variant.
    std::string url;
    bool isDefault = false;
};

struct Master {
    std::vector<Variant> variants;
    std::vector<Rendition> renditions;
};

// Whether text is an HLS playlist at all (begins with #EXTM3U).
bool isPlaylist(std::string_view text);
// Whether text names variants rather than pieces.
bool isMaster(std::string_view text);
Master parseMaster(std::string_view text, const std::string& address);
// The pieces of a media playlist, as a track of the given kind.
StreamTrack parseMedia(std::string_view text, const std::string& address, StreamTrack::Kind kind);

} // namespace hlsplaylist
