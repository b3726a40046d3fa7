// Addresses of no known service, with the "Any Site" switch on and off: a
// media file downloaded as itself, a page of any site read for its video, and
// playlists and manifests never saved as the video. The media is made by
// ffmpeg and the downloaded file read back by ffprobe.

#include "queue/QueueRunner.h"

#include "format/FormatSize.h"
#include "queue/ItemTexts.h"
#include "resolve/MediaAnswer.h"
#include "tests/queue/RunnerFixture.h"
#include "tests/support/FfmpegMedia.h"
#include "tests/support/TestFiles.h"
#include "tests/support/VideoPages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

const std::string ClipTarget = "/media/clip.mp4";
const std::string PageTarget = "/site/watch/page.html";

// One ffmpeg-made clip for the whole suite: making it costs more than the tests.
class AnySiteRunTest : public RunnerFixture {
protected:
    static void SetUpTestSuite()
    {
        s_media = new QTemporaryDir;
        s_clip = new std::string(ffmpegmedia::make(s_media->path(), QStringLiteral("clip.mp4"), 1.0));
    }
    static void TearDownTestSuite()
    {
        delete s_clip;
        delete s_media;
    }

    AnySiteRunTest() { m_runner.setAnySite(true); }

    const std::string& clip() const { return *s_clip; }

    void serveClip(const std::string& target = ClipTarget, std::string contentType = "video/mp4")
    {
        ServedFile file;
        file.body = clip();
        file.contentType = std::move(contentType);
        m_server.serveFile(target, std::move(file));
    }

    // The fixture page name, with the server's origin and port put in; the page's address.
    std::string servePage(const std::string& fixture, const std::string& target = PageTarget)
    {
        std::string page = readFile(QStringLiteral(TARVIK_FIXTURES_DIR "/anysite/") + QString::fromStdString(fixture))
                               .value_or("");
        EXPECT_FALSE(page.empty()) << fixture;
        replaceAll(page, "@ORIGIN@", m_server.url(""));
        replaceAll(page, "@PORT@", std::to_string(m_server.port()));
        m_server.route("GET", target, ScriptedResponse::ok(page, "text/html; charset=utf-8"));
        return m_server.url(target);
    }

    static void replaceAll(std::string& text, const std::string& from, const std::string& to)
    {
        for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    }

    QString savedPath(const std::string& name) const { return folder() + u'/' + QString::fromStdString(name); }

    std::vector<RecordedRequest> requestsFor(const std::string& target) const
    {
        std::vector<RecordedRequest> found;
        for (const RecordedRequest& r : m_server.requests()) {
            if (r.target == target)
                found.push_back(r);
        }
        return found;
    }

    // The item ended Complete with a file that ffprobe reads as the clip.
    void expectPlayableClip(const std::string& name)
    {
        EXPECT_EQ(item(0).Status, itemtexts::Complete) << testing::PrintToString(m_screen.failures);
        EXPECT_EQ(item(0).FileName, name);
        const auto saved = readFile(savedPath(name));
        ASSERT_TRUE(saved.has_value()) << name;
        EXPECT_EQ(*saved, clip());
        const auto probe = ffmpegmedia::probe(savedPath(name));
        ASSERT_TRUE(probe.has_value());
        EXPECT_EQ(probe->videoStreams, 1);
        EXPECT_NEAR(probe->seconds, 1.0, 0.15);
    }

    inline static QTemporaryDir* s_media = nullptr;
    inline static std::string* s_clip = nullptr;
};

TEST_F(AnySiteRunTest, SwitchedOffAnUnknownAddressIsNotSupportedAndNothingIsAsked)
{
    m_runner.setAnySite(false);
    serveClip();
    m_commands.AddUrlToList(m_server.url(ClipTarget));

    EXPECT_EQ(item(0).Status, itemtexts::NotSupported);
    EXPECT_EQ(item(0).FileName, itemtexts::Error);
    // The screen is told, to name the switch that would take it.
    EXPECT_EQ(m_screen.notSupported, std::vector<int> { 1 });
    // The run ends it as the services' rules always have, without a request.
    m_runner.ToggleDownloading();
    EXPECT_EQ(item(0).Status, itemtexts::Error);
    EXPECT_EQ(item(0).FileName, itemtexts::UnsupportedLinkName);
    EXPECT_THAT(m_server.requests(), IsEmpty());
}

TEST_F(AnySiteRunTest, ADirectMediaAddressIsDownloadedAsItself)
{
    serveClip();
    m_commands.AddUrlToList(m_server.url(ClipTarget));
    EXPECT_EQ(item(0).Status, itemtexts::Waiting);
    EXPECT_THAT(m_screen.notSupported, IsEmpty());

    m_runner.ToggleDownloading();

    expectPlayableClip("clip.mp4");
    EXPECT_EQ(item(0).FileSize, FormatSize(float(clip().size())));
    EXPECT_EQ(item(0).Video_URL, m_server.url(ClipTarget));
    // A direct address names no page.
    for (const RecordedRequest& r : requestsFor(ClipTarget))
        EXPECT_EQ(r.header("Referer"), "");
}

TEST_F(AnySiteRunTest, ATypeThatSaysNothingLeavesItToTheExtension)
{
    serveClip("/files/clip.webm", "application/octet-stream");
    m_commands.AddUrlToList(m_server.url("/files/clip.webm"));
    m_runner.ToggleDownloading();

    EXPECT_EQ(item(0).Status, itemtexts::Complete) << testing::PrintToString(m_screen.failures);
    EXPECT_EQ(item(0).FileName, "clip.webm");
}

struct StreamCase {
    const char* name;
    const char* target;
    const char* contentType;
};

class AnySiteStreamTest : public AnySiteRunTest, public ::testing::WithParamInterface<StreamCase> { };

TEST_P(AnySiteStreamTest, APlaylistOrManifestIsNeverSavedAsTheVideo)
{
    const StreamCase& c = GetParam();
    const std::string playlist = "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000\nlow/index.m3u8\n";
    m_server.route("GET", c.target, ScriptedResponse::ok(playlist, c.contentType));
    m_commands.AddUrlToList(m_server.url(c.target));
    m_runner.ToggleDownloading();

    EXPECT_EQ(item(0).Status, itemtexts::Error);
    EXPECT_THAT(m_screen.failures, Contains(std::string(StreamNotSupportedText)));
    EXPECT_THAT(QDir(folder()).entryList(QDir::Files | QDir::Hidden), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Streams, AnySiteStreamTest,
    ::testing::Values(StreamCase { "HlsByType", "/live/stream", "application/vnd.apple.mpegurl" },
        StreamCase { "HlsByOtherType", "/live/a.m3u8", "application/x-mpegURL" },
        StreamCase { "DashByType", "/vod/manifest", "application/dash+xml" },
        StreamCase { "HlsByPath", "/live/master.m3u8?token=9", "application/octet-stream" },
        StreamCase { "DashByPath", "/vod/stream.mpd", "" }),
    [](const ::testing::TestParamInfo<StreamCase>& stream) { return std::string(stream.param.name); });

} // namespace
