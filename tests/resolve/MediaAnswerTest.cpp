#include "resolve/MediaAnswer.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using Kind = MediaAnswer::Kind;
using Format = MediaAnswer::StreamFormat;

struct Case {
    const char* contentType;
    const char* address;
    Kind kind;
    Format format;
    const char* extension;
};

class MediaAnswerTest : public ::testing::TestWithParam<Case> { };

TEST_P(MediaAnswerTest, TellsMediaStreamsAndPages)
{
    const Case& c = GetParam();
    const MediaAnswer answer = MediaAnswer::of(c.contentType, c.address);
    EXPECT_EQ(answer.kind(), c.kind) << c.contentType << " " << c.address;
    EXPECT_EQ(answer.streamFormat(), c.format) << c.contentType << " " << c.address;
    EXPECT_EQ(answer.extension(), c.extension) << c.contentType << " " << c.address;
}

INSTANTIATE_TEST_SUITE_P(Answers, MediaAnswerTest,
    ::testing::Values(
        // The type decides, whatever the path says.
        Case { "video/mp4", "http://a.example/watch?v=1", Kind::File, Format::None, ".mp4" },
        Case { "Video/WebM; codecs=\"vp8\"", "http://a.example/clip", Kind::File, Format::None, ".webm" },
        Case { "audio/mpeg", "http://a.example/song", Kind::File, Format::None, ".mp3" },
        Case { "text/html; charset=utf-8", "http://a.example/clip.mp4", Kind::NotMedia, Format::None, "" },
        Case { "application/json", "http://a.example/master.m3u8", Kind::NotMedia, Format::None, "" },
        // A type of video the table does not name takes the path's extension, if any.
        Case { "video/x-unknown", "http://a.example/a.mkv", Kind::File, Format::None, ".mkv" },
        Case { "video/x-unknown", "http://a.example/a", Kind::File, Format::None, "" },
        // Playlists and manifests by their type...
        Case { "application/vnd.apple.mpegurl", "http://a.example/live", Kind::Stream, Format::Hls, ".m3u8" },
        Case { "application/x-mpegURL", "http://a.example/x.mp4", Kind::Stream, Format::Hls, ".m3u8" },
        Case { "application/dash+xml", "http://a.example/manifest", Kind::Stream, Format::Dash, ".mpd" },
        // ...or by their path where the type says nothing.
        Case { "application/octet-stream", "http://a.example/hls/master.M3U8?token=1", Kind::Stream,
            Format::Hls, ".m3u8" },
        Case { "", "https://a.example/dash/stream.mpd#t=3", Kind::Stream, Format::Dash, ".mpd" },
        Case { "", "http://a.example/v/clip.webm", Kind::File, Format::None, ".webm" },
        Case { "application/octet-stream", "http://a.example/v/clip.ts", Kind::File, Format::None, ".ts" },
        Case { "application/octet-stream", "http://a.example/file.bin", Kind::NotMedia, Format::None, "" },
        // A playlist is text and a manifest XML: servers that know neither send them as such.
        Case { "text/plain; charset=UTF-8", "https://a.example/hls/index.m3u8", Kind::Stream, Format::Hls,
            ".m3u8" },
        Case { "text/plain", "https://a.example/dash/manifest.mpd", Kind::Stream, Format::Dash, ".mpd" },
        Case { "application/xml", "https://a.example/dash/manifest.mpd", Kind::Stream, Format::Dash, ".mpd" },
        Case { "text/xml", "https://a.example/dash/manifest.mpd?s=1", Kind::Stream, Format::Dash, ".mpd" },
        Case { "text/plain", "http://a.example/v/clip.mp4", Kind::NotMedia, Format::None, "" },
        Case { "application/xml", "http://a.example/hls/index.m3u8", Kind::NotMedia, Format::None, "" },
        // A manifest's type of a video kind is still a manifest, never saved as the video.
        Case { "video/vnd.mpeg.dash.mpd", "http://a.example/manifest", Kind::Stream, Format::Dash, ".mpd" },
        // The extension belongs to the path: not to the host, the query or a folder.
        Case { "", "http://clip.mp4/", Kind::NotMedia, Format::None, "" },
        Case { "", "http://a.example/get?file=clip.mp4", Kind::NotMedia, Format::None, "" },
        Case { "", "http://a.example/clip.mp4/", Kind::NotMedia, Format::None, "" },
        Case { "", "http://a.example/", Kind::NotMedia, Format::None, "" }),
    [](const ::testing::TestParamInfo<Case>& answer) { return std::to_string(answer.index); });

} // namespace
