#pragma once

// What an answer for an address is, as far as downloading it goes: a media
// file to save as it is, a stream of many pieces (an HLS playlist or a DASH
// manifest), or neither (a page, an error, anything else). This is the one
// place that says "this is a stream": the runner takes a stream down its one
// branch for streams, and never saves a playlist or manifest as the video.
//
// The answer's media type decides; only where it says nothing (none, or
// application/octet-stream) does the address's path, by its extension.

#include <string>
#include <string_view>

class MediaAnswer {
public:
    enum class Kind { NotMedia, File, Stream };
    enum class StreamFormat { None, Hls, Dash };

    // contentType: the answer's Content-Type value as sent (parameters and letter case
    // are allowed); address: the address that was asked for, or the one the answer came from.
    static MediaAnswer of(std::string_view contentType, std::string_view address);

    Kind kind() const { return m_kind; }
    bool isMedia() const { return m_kind != Kind::NotMedia; }
    bool isStream() const { return m_kind == Kind::Stream; }
    StreamFormat streamFormat() const { return m_format; }
    // The media type in lower case without its parameters ("video/mp4"); "" when none was given.
    const std::string& mediaType() const { return m_mediaType; }
    // The extension a file of this answer takes (".mp4"), from the media type, else from
    // the address's path; "" when neither names one.
    const std::string& extension() const { return m_extension; }

    // The extension (".mp4", lower case) of the address's path when it is one of the media
    // extensions; "" otherwise. The query and the fragment are not part of the path.
    static std::string mediaExtensionOf(std::string_view address);
    // The media type without parameters, in lower case.
    static std::string bareType(std::string_view contentType);

private:
    Kind m_kind = Kind::NotMedia;
    StreamFormat m_format = StreamFormat::None;
    std::string m_mediaType;
    std::string m_extension;
};
