#pragma once

// Reads a static DASH manifest (MPD) with a real XML parser and makes its
// pieces: per period, one video and one audio adaptation set, and in each the
// representation that the quality rule picks; SegmentTemplate (by number or
// by time, with or without a SegmentTimeline), SegmentList, or SegmentBase
// over a single file. A dynamic manifest and ContentProtection are refused
// with a StreamError that says why.

#include "streams/StreamPlan.h"

#include <optional>
#include <string>
#include <string_view>

namespace dashmanifest {

// Whether text looks like a manifest (its root element is MPD).
bool isManifest(std::string_view text);
// The tracks of the manifest at address: video first, then audio, each with the pieces of
// every period in turn.
std::vector<StreamTrack> parse(
    std::string_view text, const std::string& address, std::optional<int> heightLimit);
// A SegmentTemplate's media or initialization text with its identifiers filled in.
std::string fillTemplate(std::string_view pattern, const std::string& representationId, qint64 bandwidth,
    qint64 number, qint64 time);

} // namespace dashmanifest
