/*
 * Sorts an answer into stream, plain file or neither from its Content-Type and the path of its
 * address. MediaAnswer::of reduces the header to a bare type and the path to a known extension,
 * tries the stream formats first and only then the plain file. The extension is settled last, and
 * only for media. Both tables hold lower-case text and are compared exactly, so a value must be
 * lowered before it is looked up.
 */
#include "resolve/MediaAnswer.h"

#include "transfer/http/WebAddress.h"
#include "transfer/text/AsciiCase.h"
#include "transfer/text/Trimmed.h"

#include <utility>

namespace {

struct TypeEntry {
    std::string_view type;
    std::string_view extension;
};

// The media types whose files are common enough to be named by them.
constexpr TypeEntry TypeExtensions[] = {
    { "video/mp4", ".mp4" },
    { "video/x-m4v", ".m4v" },
    { "video/webm", ".webm" },
    { "video/x-matroska", ".mkv" },
    { "video/quicktime", ".mov" },
    { "video/x-flv", ".flv" },
    { "video/mp2t", ".ts" },
    { "video/ogg", ".ogg" },
    { "audio/mpeg", ".mp3" },
    { "audio/mp4", ".m4a" },
    { "audio/x-m4a", ".m4a" },
    { "audio/ogg", ".ogg" },
    { "audio/opus", ".opus" },
    { "audio/webm", ".webm" },
    { "application/vnd.apple.mpegurl", ".m3u8" },
    { "application/x-mpegurl", ".m3u8" },
    { "audio/mpegurl", ".m3u8" },
    { "audio/x-mpegurl", ".m3u8" },
    { "application/dash+xml", ".mpd" },
    { "video/vnd.mpeg.dash.mpd", ".mpd" },
};

// An extension added to TypeExtensions is not recognised in addresses until it stands here too.
constexpr std::string_view MediaExtensions[] = { ".mp4", ".m4v", ".webm", ".mkv", ".mov", ".flv", ".ts",
    ".mp3", ".m4a", ".ogg", ".opus", ".m3u8", ".mpd" };

// An unlisted type gives an empty view, which makes the caller fall back on the path's extension.
std::string_view extensionOfType(std::string_view type)
{
    for (const TypeEntry& entry : TypeExtensions) {
        if (entry.type == type)
            return entry.extension;
    }
    return {};
}

MediaAnswer::StreamFormat streamFormatOf(std::string_view type, std::string_view extension)
{
    // These types decide alone, whatever the path ends in. The extension is consulted further
    // down, so "text/plain" with ".m3u8" is Hls, while "video/mp4" with ".m3u8" stays None.
    if (type == "application/vnd.apple.mpegurl" || type == "application/x-mpegurl" || type == "audio/mpegurl"
        || type == "audio/x-mpegurl")
        return MediaAnswer::StreamFormat::Hls;
    if (type == "application/dash+xml" || type == "video/vnd.mpeg.dash.mpd")
        return MediaAnswer::StreamFormat::Dash;
    const bool saysNothing
        = type.empty() || type == "application/octet-stream" || type == "binary/octet-stream";
    // A playlist is text and a manifest XML: servers that know neither send them as such.
    if (extension == ".m3u8" && (saysNothing || type == "text/plain"))
        return MediaAnswer::StreamFormat::Hls;
    if (extension == ".mpd"
        && (saysNothing || type == "text/plain" || type == "application/xml" || type == "text/xml"))
        return MediaAnswer::StreamFormat::Dash;
    return MediaAnswer::StreamFormat::None;
}

} // namespace

std::string MediaAnswer::bareType(std::string_view contentType)
{
    // Without a semicolon find gives npos and substr takes the whole value. "Video/MP4; codecs=x"
    // becomes "video/mp4".
    const std::size_t semicolon = contentType.find(';');
    return lowered(std::string(trimmed(contentType.substr(0, semicolon), " \t\r")));
}

std::string MediaAnswer::mediaExtensionOf(std::string_view address)
{
    const std::string whole = webaddress::pathOf(address);
    const std::string_view path = whole;
    const std::size_t lastSlash = path.rfind('/');
    // Only the last segment is searched for a dot: "/v1.mp4/watch" leaves "watch" and so has no
    // extension.
    const std::string_view name = lastSlash == std::string_view::npos ? path : path.substr(lastSlash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    std::string extension = lowered(std::string(name.substr(dot)));
    for (const std::string_view known : MediaExtensions) {
        if (known == extension)
            return extension;
    }
    return {};
}

MediaAnswer MediaAnswer::of(std::string_view contentType, std::string_view address)
{
    MediaAnswer answer;
    answer.m_mediaType = bareType(contentType);
    const std::string& type = answer.m_mediaType;
    const std::string pathExtension = mediaExtensionOf(address);
    const bool typeSaysNothing
        = type.empty() || type == "application/octet-stream" || type == "binary/octet-stream";

    // Streams must be tested before files: "audio/mpegurl" also starts with "audio/" and would
    // otherwise count as a File.
    answer.m_format = streamFormatOf(type, pathExtension);
    if (answer.m_format != StreamFormat::None)
        answer.m_kind = Kind::Stream;
    else if (type.starts_with("video/") || type.starts_with("audio/")
        || (typeSaysNothing && !pathExtension.empty()))
        answer.m_kind = Kind::File;

    if (answer.m_kind != Kind::NotMedia) {
        // A listed type outranks the path: "video/webm" at "/clip.mp4" takes ".webm". A playlist
        // sent as "text/plain" is not listed and keeps the path's ".m3u8".
        const std::string_view byType = extensionOfType(type);
        answer.m_extension = byType.empty() ? pathExtension : std::string(byType);
    }
    return answer;
}
