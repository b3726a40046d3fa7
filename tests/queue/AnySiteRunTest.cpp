// Addresses of no known service, with the "Any Site" switch on and off: a
// media file downloaded as itself, a page of any site read for its video, and
// playlists and manifests never saved as the video. The media is made by
// ffmpeg and the downloaded file read back by ffprobe.

#include "format/FormatSize.h"
#include "queue/ItemTexts.h"
#include "queue/QueueRunner.h"
#include "resolve/MediaAnswer.h"
#include "tests/queue/RunnerFixture.h"
#include "tests/support/FfmpegMedia.h"
#include "tests/support/TestFiles.h"
#include "tests/support/VideoPages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

const std::string ClipTarget = "/media/clip.mp4";
// Two folders deep, so that a page's "../../media/clip.mp4" resolves to ClipTarget.
const std::string PageTarget = "/site/watch/page.html";

// One ffmpeg-made clip for the whole suite: making it costs more than the tests.
class AnySiteRunTest : public RunnerFixture {
protected:
    // googletest calls this once for each suite, and the suites derived from this class inherit
    // it, so each of them makes a clip of its own. The pointers are set anew here after an earlier
    // suite's teardown has deleted what they held.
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

    // The switch is on before a test's body starts. Tests of the switched-off state must turn it
    // off themselves before they add an address.
    AnySiteRunTest() { m_runner.setAnySite(true); }

    const std::string& clip() const { return *s_clip; }

    // The body is the mp4 clip whatever target and contentType say, so a test can give it a
    // misleading address or type. A query is part of the target: the clip has to be served again
    // for an address that carries one.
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
        // A fixture that can't be read becomes an empty page, which the check below reports by
        // name. That check is an EXPECT because an ASSERT needs a function returning void, and
        // this one returns the address.
        std::string page
            = readFile(QStringLiteral(TARVIK_FIXTURES_DIR "/anysite/") + QString::fromStdString(fixture))
                  .value_or("");
        EXPECT_FALSE(page.empty()) << fixture;
        replaceAll(page, "@ORIGIN@", m_server.url(""));
        replaceAll(page, "@PORT@", std::to_string(m_server.port()));
        m_server.route("GET", target, ScriptedResponse::ok(page, "text/html; charset=utf-8"));
        return m_server.url(target);
    }

    static void replaceAll(std::string& text, const std::string& from, const std::string& to)
    {
        // The search resumes behind the text just put in, so a replacement that contains from is
        // not replaced again: "a" to "aa" turns "ab" into "aab" and stops. from must not be empty,
        // since an empty text is found at every position.
        for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    }

    QString savedPath(const std::string& name) const
    {
        return folder() + u'/' + QString::fromStdString(name);
    }

    // Compares the whole target, query included: "/media/clip.mp4?again" does not count as
    // ClipTarget. The matches keep the order in which the server lists them, which lets a test
    // tell the first request from the last.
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
        // Looks at the first item of the list only, so the download under test must be added
        // first. The ASSERTs leave this helper but not the test that called it, whose later lines
        // still run.
        EXPECT_EQ(item(0).statusText(), itemtexts::Complete) << testing::PrintToString(m_screen.failures);
        EXPECT_EQ(item(0).FileName, name);
        const auto saved = readFile(savedPath(name));
        ASSERT_TRUE(saved.has_value()) << name;
        // Equal bytes show that nothing was lost or added on the way; the probe then shows that
        // the file on disk can be read as a video. The length may lie between 0.85 and 1.15
        // seconds.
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
    // The clip is really there to be had, so the empty request list at the end comes from the
    // switch and not from a missing file.
    serveClip();
    m_commands.AddUrlToList(m_server.url(ClipTarget));

    EXPECT_EQ(item(0).statusText(), itemtexts::NotSupported);
    EXPECT_EQ(item(0).FileName, itemtexts::Error);
    // The screen is told, to name the switch that would take it.
    EXPECT_EQ(m_screen.notSupported, std::vector<int> { 1 });
    // The run ends it as the services' rules always have, without a request.
    m_runner.ToggleDownloading();
    EXPECT_EQ(item(0).statusText(), itemtexts::Error);
    EXPECT_EQ(item(0).FileName, itemtexts::UnsupportedLinkName);
    EXPECT_THAT(m_server.requests(), IsEmpty());
}

TEST_F(AnySiteRunTest, AnAddressListedWhileSwitchedOffIsSavedUnderItsOwnNameOnceSwitchedOn)
{
    m_runner.setAnySite(false);
    serveClip();
    m_commands.AddUrlToList(m_server.url(ClipTarget));
    // The test rests on this starting point: without the error text in the name cell, the check
    // that no file is saved under that text would show nothing.
    ASSERT_EQ(item(0).FileName, itemtexts::Error);

    m_runner.setAnySite(true);
    m_runner.ToggleDownloading();

    // The list's "ERROR" in the name cell stands for no file: the file is never called so.
    expectPlayableClip("clip.mp4");
    EXPECT_FALSE(readFile(savedPath(itemtexts::Error)).has_value());
}

TEST_F(AnySiteRunTest, ADirectMediaAddressIsDownloadedAsItself)
{
    serveClip();
    m_commands.AddUrlToList(m_server.url(ClipTarget));
    EXPECT_EQ(item(0).statusText(), itemtexts::Waiting);
    EXPECT_THAT(m_screen.notSupported, IsEmpty());

    m_runner.ToggleDownloading();

    expectPlayableClip("clip.mp4");
    EXPECT_EQ(item(0).FileSize, FormatSize(float(clip().size())));
    EXPECT_EQ(item(0).Video_URL, m_server.url(ClipTarget));
    // A direct address names no page.
    for (const RecordedRequest& r : requestsFor(ClipTarget))
        EXPECT_EQ(r.header("Referer"), "");
}

TEST_F(AnySiteRunTest, AWebmAddressWithoutAnExtensionIsNamedByItsType)
{
    // This test makes its own media, as the shared clip is an mp4. For the same reason it can't
    // use expectPlayableClip, which compares with that clip, and repeats the checks here with the
    // audio stream added.
    const std::string webm = ffmpegmedia::make(m_tmp.path(), QStringLiteral("made.webm"), 1.0);
    ASSERT_FALSE(webm.empty());
    ServedFile file;
    file.body = webm;
    file.contentType = "video/webm";
    m_server.serveFile("/watch/stream", file);
    m_commands.AddUrlToList(m_server.url("/watch/stream"));
    m_runner.ToggleDownloading();

    ASSERT_EQ(item(0).statusText(), itemtexts::Complete) << testing::PrintToString(m_screen.failures);
    // The address gives "stream", which has no extension, and the type video/webm adds ".webm".
    EXPECT_EQ(item(0).FileName, "stream.webm");
    EXPECT_EQ(readFile(savedPath("stream.webm")), webm);
    const auto probe = ffmpegmedia::probe(savedPath("stream.webm"));
    ASSERT_TRUE(probe.has_value());
    EXPECT_EQ(probe->videoStreams, 1);
    EXPECT_EQ(probe->audioStreams, 1);
    EXPECT_NEAR(probe->seconds, 1.0, 0.15);
}

TEST_F(AnySiteRunTest, ATypeThatSaysNothingLeavesItToTheExtension)
{
    // The bytes are still those of the mp4 clip, so the ".webm" of the saved name can come from
    // the address alone.
    serveClip("/files/clip.webm", "application/octet-stream");
    m_commands.AddUrlToList(m_server.url("/files/clip.webm"));
    m_runner.ToggleDownloading();

    EXPECT_EQ(item(0).statusText(), itemtexts::Complete) << testing::PrintToString(m_screen.failures);
    EXPECT_EQ(item(0).FileName, "clip.webm");
}

struct StreamCase {
    const char* name;
    const char* target;
    const char* contentType;
};

// The fixture is already a googletest test class, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class AnySiteStreamTest : public AnySiteRunTest, public ::testing::WithParamInterface<StreamCase> { };

TEST_P(AnySiteStreamTest, APlaylistOrManifestIsNeverSavedAsTheVideo)
{
    const StreamCase& c = GetParam();
    // The variant's address is relative: for "/live/stream" it resolves to "/live/low/index.m3u8",
    // which nobody serves. That makes the 404 expected below proof that the playlist was read and
    // followed. The DASH cases get the same text, as they differ in type and path only.
    const std::string playlist = "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000\nlow/index.m3u8\n";
    m_server.route("GET", c.target, ScriptedResponse::ok(playlist, c.contentType));
    m_commands.AddUrlToList(m_server.url(c.target));
    m_runner.ToggleDownloading();

    // Taken down the streams' road, which reads the variant's playlist: there is none.
    EXPECT_EQ(item(0).statusText(), itemtexts::Error);
    EXPECT_THAT(
        m_screen.failures, Contains(std::string("The stream's playlist could not be downloaded: HTTP 404")));
    // Hidden files are listed too, so a leftover whose name starts with a dot would also fail the
    // test.
    EXPECT_THAT(QDir(folder()).entryList(QDir::Files | QDir::Hidden), IsEmpty());
}

// The ByType cases have a path without an extension, and the ByPath cases a type that is general
// or empty, so one sign has to be enough. In HlsByPath the address ends in "token=9": the
// extension must be looked for in front of the query.
INSTANTIATE_TEST_SUITE_P(Streams, AnySiteStreamTest,
    ::testing::Values(StreamCase { "HlsByType", "/live/stream", "application/vnd.apple.mpegurl" },
        StreamCase { "HlsByOtherType", "/live/a.m3u8", "application/x-mpegURL" },
        StreamCase { "DashByType", "/vod/manifest", "application/dash+xml" },
        StreamCase { "HlsByPath", "/live/master.m3u8?token=9", "application/octet-stream" },
        StreamCase { "DashByPath", "/vod/stream.mpd", "" }),
    [](const ::testing::TestParamInfo<StreamCase>& stream) { return std::string(stream.param.name); });

} // namespace

namespace {

// fileName differs from "clip.mp4" in all the cases, so a name taken from the media address
// instead of the page would fail.
struct PageCase {
    const char* name;
    const char* fixture;
    // Where the page is served; the clip is always at /media/clip.mp4.
    const char* pageTarget;
    const char* fileName;
};

class AnySitePageTest : public AnySiteRunTest, public ::testing::WithParamInterface<PageCase> { };

TEST_P(AnySitePageTest, EachShapeOfPageEndsCompleteWithThePlayableClip)
{
    const PageCase& c = GetParam();
    serveClip();
    // Decoys that a wrong order or a wrong reading would take: they are no video.
    m_server.route("*", "/media/clip.webm", ScriptedResponse::ok("webm decoy", "video/webm"));
    m_server.route("*", "/media/mid.mp4", ScriptedResponse::ok("mid decoy", "video/mp4"));
    m_server.route("*", "/media/low.mp4", ScriptedResponse::ok("low decoy", "video/mp4"));
    // The same clip under an address with a query, for a page that links to it that way. Both
    // addresses begin with "/media/clip.mp4", so the prefix test in the loop below covers either
    // one.
    serveClip("/media/clip.mp4?id=7&lang=en");
    const std::string page = servePage(c.fixture, c.pageTarget);
    m_commands.AddUrlToList(page);

    m_runner.ToggleDownloading();

    expectPlayableClip(c.fileName);
    // The item keeps the page's address.
    EXPECT_EQ(item(0).Video_URL, page);
    // Every request for the page's media names the page, as a browser does.
    std::size_t mediaRequests = 0;
    for (const RecordedRequest& r : m_server.requests()) {
        if (r.target.starts_with("/media/clip.mp4")) {
            ++mediaRequests;
            EXPECT_EQ(r.header("Referer"), page) << r.method << " " << r.target;
            EXPECT_EQ(r.header("User-Agent"), QueueRunner::anySiteAgent);
        }
    }
    // Finding the video and downloading it take a request each. The count also keeps the loop
    // above from passing because it met no media request at all.
    EXPECT_GE(mediaRequests, 2u);
}

// The last argument puts the case's name into the test's name, as in Pages/AnySitePageTest with
// the ending /LinkUnderBase, so a single page shape can be run with a filter.
INSTANTIATE_TEST_SUITE_P(Pages, AnySitePageTest,
    ::testing::Values(
        PageCase { "VideoSrcRelative", "video-src.html", "/site/watch/page.html", "A Day at the Sea.mp4" },
        PageCase { "SourcesByType", "video-sources.html", "/site/watch/page.html", "Harbour at Dawn.mp4" },
        PageCase { "SourcesBySize", "source-sizes.html", "/site/watch/page.html", "Sizes.mp4" },
        PageCase {
            "OpenGraphWithEntities", "og-video.html", "/site/watch/page.html", "Clip of the Week.mp4" },
        PageCase {
            "TwitterStreamSchemeRelative", "twitter-stream.html", "/site/watch/page.html", "Card.mp4" },
        PageCase { "JsonLdInGraph", "json-ld-graph.html", "/site/watch/page.html", "Graph.mp4" },
        PageCase { "JsonLdEmbedUrl", "json-ld-embed.html", "/site/watch/page.html", "Embed.mp4" },
        PageCase { "LinkUnderBase", "link.html", "/site/watch/page.html", "Downloads.mp4" }),
    [](const ::testing::TestParamInfo<PageCase>& page) { return std::string(page.param.name); });

TEST_F(AnySiteRunTest, APageReachedByARedirectionIsReadAsThePageItLedTo)
{
    serveClip();
    const std::string page = servePage("video-src.html");
    // "../../media/clip.mp4" from the old address would be /a/media/clip.mp4.
    m_server.route("*", "/a/b/c/old", ScriptedResponse::redirect(page, 301));
    m_commands.AddUrlToList(m_server.url("/a/b/c/old"));
    m_runner.ToggleDownloading();

    expectPlayableClip("A Day at the Sea.mp4");
    // Two addresses are kept apart here: the item still shows the one the user added, while the
    // Referer is the one the redirection led to.
    EXPECT_EQ(item(0).Video_URL, m_server.url("/a/b/c/old"));
    for (const RecordedRequest& r : requestsFor(ClipTarget))
        EXPECT_EQ(r.header("Referer"), page);
}

TEST_F(AnySiteRunTest, ACancelWhileACandidateIsAskedEndsTheItemCancelled)
{
    ScriptedResponse slow = ScriptedResponse::ok("", "video/mp4");
    // The Stop comes at 300 ms, well inside this delay of 3000 ms. The first 300 ms are left for
    // fetching the page, so that the HEAD is already waiting by then.
    slow.delay = std::chrono::milliseconds(3000);
    m_server.route("HEAD", ClipTarget, slow);
    m_commands.AddUrlToList(servePage("link.html"));
    // A second item shows that the Stop ends the whole run: it must stay Waiting and its address
    // must not be asked for.
    m_commands.AddUrlToList(m_server.url("/never/asked.mp4"));
    // The user's Stop, confirmed, while the HEAD waits.
    QTimer::singleShot(300, &m_runner, [this] { m_runner.ToggleDownloading(); });
    m_runner.ToggleDownloading();

    EXPECT_EQ(item(0).statusText(), itemtexts::Cancelled);
    EXPECT_EQ(item(1).statusText(), itemtexts::Waiting);
    EXPECT_TRUE(requestsFor("/never/asked.mp4").empty());
    EXPECT_FALSE(m_runner.Downloading());
}

TEST_F(AnySiteRunTest, APageWithoutAVideoEndsInErrorWithItsReason)
{
    const std::string page = servePage("none.html");
    m_commands.AddUrlToList(page);
    m_runner.ToggleDownloading();

    EXPECT_EQ(item(0).statusText(), itemtexts::Error);
    EXPECT_EQ(item(0).Video_URL, page);
    EXPECT_THAT(m_screen.failures, Contains(std::string("No video found in this page")));
    // Nothing but the page was asked for.
    for (const RecordedRequest& r : m_server.requests())
        EXPECT_EQ(r.target, PageTarget);
}

TEST_F(AnySiteRunTest, APageWhoseOnlyVideoIsAPlayersPlaylistTakesTheStreamsRoad)
{
    // Routed for all methods, because the playlist is asked for twice: with HEAD as a candidate
    // and with GET as a stream. Its variant resolves to "/hls/low.m3u8", which is not served and
    // gives the 404 below.
    m_server.route("*", "/hls/master.m3u8",
        ScriptedResponse::ok(
            "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nlow.m3u8\n", "application/vnd.apple.mpegurl"));
    const std::string page = servePage("script-hls.html");
    m_commands.AddUrlToList(page);
    m_runner.ToggleDownloading();

    // The playlist is read as a stream's, not saved: its variant's playlist is missing.
    EXPECT_EQ(item(0).statusText(), itemtexts::Error);
    EXPECT_THAT(
        m_screen.failures, Contains(std::string("The stream's playlist could not be downloaded: HTTP 404")));
    EXPECT_THAT(QDir(folder()).entryList(QDir::Files | QDir::Hidden), IsEmpty());
    const auto asked = requestsFor("/hls/master.m3u8");
    // An ASSERT, since front() and back() must not be called on an empty list.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked.front().method, "HEAD");
    EXPECT_EQ(asked.back().method, "GET");
    // The page is the stream's Referer.
    EXPECT_EQ(asked.back().header("Referer"), page);
}

TEST_F(AnySiteRunTest, CandidatesThatAreNoVideoAreSaidWhyAndNotSaved)
{
    // HEAD and GET both get the 404, so asking again with GET can't rescue the candidate.
    m_server.route("*", "/media/clip.mp4", ScriptedResponse::status("HTTP/1.1 404 Not Found", "gone"));
    const std::string page = servePage("video-src.html");
    m_commands.AddUrlToList(page);
    m_runner.ToggleDownloading();

    EXPECT_EQ(item(0).statusText(), itemtexts::Error);
    ASSERT_FALSE(m_screen.failures.empty());
    // Compared in parts, because here the message also carries the reason a candidate was turned
    // down. A page without candidates gives the first part alone.
    EXPECT_THAT(m_screen.failures.back(), HasSubstr("No video found in this page"));
    EXPECT_THAT(m_screen.failures.back(), HasSubstr("status 404"));
    EXPECT_THAT(QDir(folder()).entryList(QDir::Files | QDir::Hidden), IsEmpty());
}

TEST_F(AnySiteRunTest, AServerThatRefusesHeadIsAskedWithTheHeadOfAGet)
{
    serveClip();
    // HEAD alone is refused and GET still delivers the clip, so the refusal must not count as the
    // candidate being no video.
    m_server.route("HEAD", ClipTarget, ScriptedResponse::status("HTTP/1.1 405 Method Not Allowed"));
    m_commands.AddUrlToList(servePage("video-src.html"));
    m_runner.ToggleDownloading();

    expectPlayableClip("A Day at the Sea.mp4");
}

TEST_F(AnySiteRunTest, FindingTheVideoInAPageCostsOneRequestMoreThanADirectAddress)
{
    serveClip();
    serveClip("/direct/first.mp4");
    serveClip("/direct/second.mp4");
    // The first item takes the component's first information request of all.
    m_commands.AddUrlToList(m_server.url("/direct/first.mp4"));
    // This second direct item is the one measured, as the first has already taken the extra cost
    // of starting up. The page comes third and is therefore item(2).
    m_commands.AddUrlToList(m_server.url("/direct/second.mp4"));
    const std::string page = servePage("video-src.html");
    m_commands.AddUrlToList(page);
    m_runner.ToggleDownloading();
    ASSERT_EQ(item(2).statusText(), itemtexts::Complete);

    const std::size_t direct = requestsFor("/direct/second.mp4").size();
    const std::size_t viaPage = requestsFor(PageTarget).size() + requestsFor(ClipTarget).size();
    // Fixing the direct cost at 2 gives the next line a firm base: one request for the page and
    // two for the clip make 3. Without it, 5 and 6 would pass as well.
    EXPECT_EQ(direct, 2u);
    EXPECT_EQ(viaPage, direct + 1);
}

TEST_F(AnySiteRunTest, TheUserAgentSettingOverridesBothAgentTexts)
{
    serveClip();
    const std::string service = serveVideoPage(m_server, "clip.flv", videoBytes(500));
    m_commands.AddUrlToList(service);
    m_commands.AddUrlToList(m_server.url(ClipTarget));
    m_runner.ToggleDownloading();
    m_runner.setUserAgent("Custom/2.0");
    // The query gives the second run a target of its own, so its requests can be told from those
    // of the first run, which used the same clip before the setting changed.
    m_commands.AddUrlToList(m_server.url("/media/clip.mp4?again"));
    serveClip("/media/clip.mp4?again");
    m_runner.ToggleDownloading();

    // Target and agent are joined into one text, so that a match proves which address got which
    // agent and not merely that both occurred somewhere.
    std::vector<std::string> agents;
    for (const RecordedRequest& r : m_server.requests())
        agents.push_back(r.target + " " + r.header("User-Agent"));
    // The services keep their old text, any site its own, until the setting says otherwise.
    EXPECT_THAT(
        agents, Contains("/www.putfile.com/clip.flv Mozilla/4.0 (compatible; MSIE 5.0; Windows NT; DigExt)"));
    EXPECT_THAT(agents, Contains(ClipTarget + " " + QueueRunner::anySiteAgent));
    EXPECT_THAT(agents, Contains("/media/clip.mp4?again Custom/2.0"));
    // Contains is satisfied by a single match. Without this check, a HEAD with the new agent
    // followed by a GET with the old one would still pass.
    EXPECT_THAT(
        agents, ::testing::Not(Contains("/media/clip.mp4?again " + std::string(QueueRunner::anySiteAgent))));
}

} // namespace
