/*
 * Turns the text of an HLS playlist into plain structs, reading its lines from top to bottom.
 * linesOf cuts the text, tagValue recognises a tag and attributesOf splits its list, for both
 * parsers alike. A tag acts on the address lines below it, so the parsers carry state from line to
 * line: parseMaster holds a variant until its address comes, parseMedia holds the key, the map,
 * the range and the duration. isMaster tells which parser fits a text. A playlist that cannot be
 * used ends in a StreamError, while a malformed bandwidth, height or duration merely becomes 0.
 */
#include "streams/HlsPlaylist.h"

#include "streams/StreamAddress.h"
#include "streams/StreamError.h"
#include "transfer/http/RawHeaders.h"
#include "transfer/text/Trimmed.h"

#include <charconv>
#include <map>
#include <optional>
#include <tuple>

namespace {

// A playlist's lines may end in CR LF.
std::string_view trimmedLine(std::string_view text)
{
    return trimmed(text, " \t\r");
}

// The lines are views into text, which must outlive them. Blank lines are dropped, so the parsers,
// which call isPlaylist first, can read line.front() without a check. A last line without a
// newline still counts.
std::vector<std::string_view> linesOf(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = trimmedLine(text.substr(0, end));
        if (!line.empty())
            lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    // A byte-order mark before the first tag.
    if (!lines.empty() && lines.front().starts_with("\xEF\xBB\xBF"))
        lines.front().remove_prefix(3);
    return lines;
}

// The value after "TAG:" when line is that tag, else nullopt.
std::optional<std::string_view> tagValue(std::string_view line, std::string_view tag)
{
    if (!line.starts_with(tag))
        return std::nullopt;
    // A longer tag that begins the same is no match: "#EXT-X-DISCONTINUITY-SEQUENCE:5" asked for
    // "#EXT-X-DISCONTINUITY" leaves a rest that begins with '-'. A tag with nothing after it
    // matches with an empty value.
    const std::string_view rest = line.substr(tag.size());
    if (rest.empty())
        return rest;
    if (rest.front() != ':')
        return std::nullopt;
    return rest.substr(1);
}

// NAME=VALUE pairs separated by commas; a quoted value loses its quotes and may hold commas.
std::map<std::string, std::string> attributesOf(std::string_view text)
{
    std::map<std::string, std::string> attributes;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto equals = text.find('=', at);
        if (equals == std::string_view::npos)
            break;
        std::string name(trimmedLine(text.substr(at, equals - at)));
        std::size_t valueAt = equals + 1;
        std::string value;
        if (valueAt < text.size() && text[valueAt] == '"') {
            const auto close = text.find('"', valueAt + 1);
            // Without a closing quote the value runs to the end of text; no comma is found from
            // there, which ends the loop.
            const std::size_t end = close == std::string_view::npos ? text.size() : close;
            value = text.substr(valueAt + 1, end - valueAt - 1);
            // Searching from the closing quote passes over commas inside the value:
            // CODECS="a,b",AUDIO="x" gives two entries, not three.
            at = text.find(',', end);
        } else {
            const auto comma = text.find(',', valueAt);
            value = trimmedLine(text.substr(
                valueAt, comma == std::string_view::npos ? std::string_view::npos : comma - valueAt));
            at = comma;
        }
        // A name given twice keeps its last value.
        attributes[std::move(name)] = std::move(value);
        if (at == std::string_view::npos)
            break;
        ++at;
    }
    return attributes;
}

std::optional<qint64> numberOf(std::string_view text)
{
    return RawHeaders::toByteCount(trimmedLine(text));
}

// Only the part before the comma is read: "9.009,Title" gives 9.009. A duration that is missing,
// malformed or not above 0 counts as 0 instead of refusing the playlist.
double secondsOf(std::string_view text)
{
    text = trimmedLine(text.substr(0, text.find(',')));
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && value > 0 ? value : 0;
}

// "LENGTH[@OFFSET]"; the offset defaults to where the last range of the same file ended.
std::pair<qint64, qint64> byteRangeOf(std::string_view text, std::optional<qint64> defaultOffset)
{
    // "1000@500" gives 500 and 1500, the second being one past the last byte. Without an '@' the
    // whole text is the length.
    const auto at = text.find('@');
    const std::optional<qint64> length = numberOf(text.substr(0, at));
    const std::optional<qint64> offset
        = at == std::string_view::npos ? defaultOffset : numberOf(text.substr(at + 1));
    // An empty range is refused too, as is one that gives no offset when there is no earlier end
    // to continue from.
    if (!length || *length == 0 || !offset)
        throw StreamError(streamtexts::Unreadable);
    return { *offset, *offset + *length };
}

// Reads "0x" and 1 to 32 hex digits; anything else gives nullopt, which keyOf turns into a
// refusal.
std::optional<std::array<unsigned char, 16>> ivOf(std::string_view text)
{
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X') || text.size() > 34)
        return std::nullopt;
    std::string hex(text.substr(2));
    // Short values are filled with zeros on the left, so "0x1F" becomes fifteen zero bytes and
    // then 31.
    hex.insert(0, 32 - hex.size(), '0');
    std::array<unsigned char, 16> iv {};
    for (std::size_t i = 0; i < 16; ++i) {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(hex.data() + 2 * i, hex.data() + 2 * i + 2, value, 16);
        // from_chars stops quietly at the first character that is no digit, so "1G" would pass as
        // 1 if the end were not compared.
        if (error != std::errc() || end != hex.data() + 2 * i + 2)
            return std::nullopt;
        iv[i] = static_cast<unsigned char>(value);
    }
    return iv;
}

// The number goes into the last eight bytes, highest byte first, and the first eight stay zero:
// 258 ends in the bytes 1 and 2.
std::array<unsigned char, 16> ivOfSequence(qint64 sequence)
{
    std::array<unsigned char, 16> iv {};
    for (int i = 15; i >= 8; --i) {
        iv[std::size_t(i)] = static_cast<unsigned char>(sequence & 0xff);
        sequence >>= 8;
    }
    return iv;
}

// The key that the pieces after an EXT-X-KEY tag are encrypted with, if any.
struct KeyState {
    std::string url;
    std::optional<std::array<unsigned char, 16>> iv;
};

// nullopt means that no encryption applies, so in parseMedia a METHOD of NONE ends the key set
// before it. The method and format are judged before the URI, so a protected stream is reported as
// protected even when its tag has no URI.
std::optional<KeyState> keyOf(std::string_view attributesText, const std::string& address)
{
    const auto attributes = attributesOf(attributesText);
    const auto method = attributes.find("METHOD");
    if (method == attributes.end() || method->second == "NONE")
        return std::nullopt;
    const auto format = attributes.find("KEYFORMAT");
    // SAMPLE-AES and every key format but the plain one are the DRM systems' own.
    if (method->second != "AES-128" || (format != attributes.end() && format->second != "identity"))
        throw StreamError(streamtexts::Protected);
    const auto uri = attributes.find("URI");
    if (uri == attributes.end() || uri->second.empty())
        throw StreamError(streamtexts::Unreadable);
    KeyState key { streamaddress::resolve(address, uri->second), std::nullopt };
    if (const auto iv = attributes.find("IV"); iv != attributes.end()) {
        key.iv = ivOf(iv->second);
        if (!key.iv)
            throw StreamError(streamtexts::Unreadable);
    }
    return key;
}

} // namespace

bool hlsplaylist::isPlaylist(std::string_view text)
{
    // The tag must come first, so the opening 64 bytes are enough and a large text is not split
    // just to be recognised.
    const auto lines = linesOf(text.substr(0, 64));
    return !lines.empty() && tagValue(lines.front(), "#EXTM3U").has_value();
}

// Whichever of the two tags comes first decides. A text with neither is taken for a media playlist
// and left to parseMedia to judge.
bool hlsplaylist::isMaster(std::string_view text)
{
    for (const std::string_view line : linesOf(text)) {
        if (tagValue(line, "#EXT-X-STREAM-INF"))
            return true;
        if (tagValue(line, "#EXTINF"))
            return false;
    }
    return false;
}

hlsplaylist::Master hlsplaylist::parseMaster(std::string_view text, const std::string& address)
{
    if (!isPlaylist(text))
        throw StreamError(streamtexts::Unreadable);
    Master master;
    std::optional<Variant> pending;
    for (const std::string_view line : linesOf(text)) {
        if (const auto value = tagValue(line, "#EXT-X-STREAM-INF")) {
            const auto attributes = attributesOf(*value);
            Variant variant;
            if (const auto it = attributes.find("BANDWIDTH"); it != attributes.end())
                variant.bandwidth = numberOf(it->second).value_or(0);
            if (const auto it = attributes.find("RESOLUTION"); it != attributes.end()) {
                // "1920x1080" gives a height of 1080; without an 'x' the height stays 0.
                const auto x = it->second.find('x');
                if (x != std::string::npos)
                    variant.height = int(numberOf(std::string_view(it->second).substr(x + 1)).value_or(0));
            }
            if (const auto it = attributes.find("AUDIO"); it != attributes.end())
                variant.audioGroup = it->second;
            if (const auto it = attributes.find("CODECS"); it != attributes.end()) {
                // Starts as true and falls at the first video codec found: "mp4a.40.2" stays sound
                // alone, "avc1.64001f,mp4a.40.2" does not. A variant without CODECS keeps the
                // default, false, since nothing is known of it.
                variant.audioOnly = true;
                for (const char* video : { "avc", "hvc", "hev", "vp8", "vp09", "av01", "mp4v", "dvh" })
                    variant.audioOnly = variant.audioOnly && it->second.find(video) == std::string::npos;
            }
            // Held until the next line that is not a tag or comment gives its address. Another
            // #EXT-X-STREAM-INF before that replaces it, and one that never gets an address is
            // left out.
            pending = variant;
        } else if (const auto media = tagValue(line, "#EXT-X-MEDIA")) {
            const auto attributes = attributesOf(*media);
            Rendition rendition;
            const auto get = [&](const char* name) {
                const auto it = attributes.find(name);
                return it == attributes.end() ? std::string() : it->second;
            };
            rendition.type = get("TYPE");
            rendition.groupId = get("GROUP-ID");
            if (const std::string uri = get("URI"); !uri.empty())
                rendition.url = streamaddress::resolve(address, uri);
            rendition.isDefault = get("DEFAULT") == "YES";
            master.renditions.push_back(std::move(rendition));
        } else if (const auto session = tagValue(line, "#EXT-X-SESSION-KEY")) {
            // Called only for what it throws: a protected stream is refused here, before any media
            // playlist is read. The key itself is not kept.
            keyOf(*session, address);
        } else if (line.front() != '#' && pending) {
            pending->url = streamaddress::resolve(address, line);
            master.variants.push_back(std::move(*pending));
            pending.reset();
        }
    }
    if (master.variants.empty())
        throw StreamError(streamtexts::NoPieces);
    return master;
}

// Lists initialisation and media pieces together, in the order they are to be used. The key, map
// and group stay in force until another tag changes them, while a duration or range serves one
// media piece and is then cleared.
StreamTrack hlsplaylist::parseMedia(std::string_view text, const std::string& address, StreamTrack::Kind kind)
{
    if (!isPlaylist(text))
        throw StreamError(streamtexts::Unreadable);
    StreamTrack track;
    track.kind = kind;
    qint64 sequence = 0;
    bool ended = false;
    int group = 0;
    int initPiece = -1;
    std::optional<KeyState> key;
    double duration = 0;
    std::optional<std::string_view> range;
    // Where the last range of each file ended, for a range that gives no offset.
    std::map<std::string, qint64> rangeEnds;
    // Initialisation pieces already listed, by address and range.
    std::map<std::tuple<std::string, qint64, qint64>, int> inits;
    // Counts media pieces only. track.pieces.size() would not do for the sequence number, as it
    // includes initialisation pieces.
    qint64 mediaIndex = 0;

    for (const std::string_view line : linesOf(text)) {
        if (line.front() == '#') {
            if (const auto value = tagValue(line, "#EXT-X-MEDIA-SEQUENCE")) {
                sequence = numberOf(*value).value_or(0);
            } else if (const auto extinf = tagValue(line, "#EXTINF")) {
                duration = secondsOf(*extinf);
            } else if (const auto byteRange = tagValue(line, "#EXT-X-BYTERANGE")) {
                range = *byteRange;
            } else if (tagValue(line, "#EXT-X-DISCONTINUITY")) {
                // A discontinuity before the first media piece separates nothing, so the groups
                // still begin at 0.
                if (mediaIndex > 0)
                    ++group;
            } else if (tagValue(line, "#EXT-X-ENDLIST")) {
                ended = true;
            } else if (const auto keyText = tagValue(line, "#EXT-X-KEY")) {
                key = keyOf(*keyText, address);
            } else if (const auto map = tagValue(line, "#EXT-X-MAP")) {
                const auto attributes = attributesOf(*map);
                const auto uri = attributes.find("URI");
                if (uri == attributes.end())
                    throw StreamError(streamtexts::Unreadable);
                StreamPiece piece;
                piece.url = streamaddress::resolve(address, uri->second);
                piece.init = true;
                // A map's range without an offset starts at 0; it neither uses nor changes
                // rangeEnds.
                if (const auto mapRange = attributes.find("BYTERANGE"); mapRange != attributes.end())
                    std::tie(piece.from, piece.to) = byteRangeOf(mapRange->second, 0);
                // An encrypted map shares the key of the pieces, with an IV of its own.
                if (key) {
                    // The sequence number that stands in for a missing IV belongs to a media
                    // piece, and a map has none.
                    if (!key->iv)
                        throw StreamError(streamtexts::Unreadable);
                    piece.key = PieceKey { key->url, *key->iv };
                }
                const auto id = std::make_tuple(piece.url, piece.from, piece.to);
                // A map repeated with the same address and range points back to the piece already
                // listed, so it is fetched once.
                if (const auto known = inits.find(id); known != inits.end()) {
                    initPiece = known->second;
                } else {
                    initPiece = int(track.pieces.size());
                    inits.emplace(id, initPiece);
                    track.pieces.push_back(std::move(piece));
                }
            }
            continue;
        }
        StreamPiece piece;
        piece.url = streamaddress::resolve(address, line);
        piece.duration = duration;
        piece.group = group;
        piece.initPiece = initPiece;
        if (range) {
            // After "1000@0", a bare "500" for the same address gives 1000 to 1500. An address
            // with no earlier range has no default, and byteRangeOf throws.
            const auto last = rangeEnds.find(piece.url);
            std::tie(piece.from, piece.to) = byteRangeOf(*range,
                last == rangeEnds.end() ? std::optional<qint64>() : std::optional<qint64>(last->second));
            rangeEnds[piece.url] = piece.to;
        }
        if (key)
            piece.key = PieceKey { key->url, key->iv.value_or(ivOfSequence(sequence + mediaIndex)) };
        track.pieces.push_back(std::move(piece));
        // Checked inside the loop, so that an oversized playlist stops early instead of filling
        // memory first.
        if (track.pieces.size() > streamlimits::maxPieces)
            throw StreamError(streamtexts::TooManyPieces);
        ++mediaIndex;
        duration = 0;
        range.reset();
    }
    // Checked before the count, so a live playlist that is still empty is reported as live.
    if (!ended)
        throw StreamError(streamtexts::Live);
    // A playlist with only an initialisation piece has nothing to play and is refused as well.
    if (mediaIndex == 0)
        throw StreamError(streamtexts::NoPieces);
    return track;
}
