// A stream of many pieces through the runner, as tarvik-get and the window run
// it: an HLS playlist or a DASH manifest made by ffmpeg, its address given
// directly, downloaded Complete into one file that the item then names.

#include "format/FormatSize.h"
#include "queue/ItemTexts.h"
#include "queue/QueueRunner.h"
#include "tests/queue/RunnerFixture.h"
#include "tests/support/FfmpegMedia.h"
#include "tests/support/MadeStreams.h"
#include "tests/support/TestFiles.h"
#include "transfer/Download.h"
#include "transfer/RetryPolicy.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::Contains;

namespace {

// Each test hands the runner the address of a playlist or manifest on the loopback server, with no
// service's page in between, and checks the item, the recorded screen and the folder once the run
// is over.
class StreamRunTest : public RunnerFixture {
protected:
    // RunnerFixture's constructor and members come first, so m_runner is already bound to the
    // queue's runner here. The setting holds for the whole test, as each test has a fixture of its
    // own.
    StreamRunTest() { m_runner.setAnySite(true); }

    // This lies beside the "videos" folder and not in it, so ffmpeg's files do not show up in
    // folderEntries(folder()); both go when m_tmp does.
    QString made() const { return m_tmp.filePath(QStringLiteral("made")); }
};

TEST_F(StreamRunTest, APlaylistAddressEndsCompleteAsOneFileThatTheItemNames)
{
    // The arguments are split at each space, so none of them may contain one. Pieces of about a
    // second give the run several to fetch and join.
    ASSERT_TRUE(madestreams::make(made(),
        QString::fromLatin1("-f hls -hls_time 1 -hls_playlist_type vod -hls_segment_type fmp4 index.m3u8")
            .split(QLatin1Char(' '))));
    // Slow enough for the run's speed to be shown on the way.
    madestreams::serve(m_server, made(), "/v", 24 * 1024);
    m_commands.AddUrlToList(m_server.url("/v/index.m3u8"));
    // The call comes back only when the run has ended, which is why the results can be read right
    // after it.
    m_runner.ToggleDownloading();

    ASSERT_EQ(item(0).statusText(), itemtexts::Complete) << testing::PrintToString(m_screen.failures);
    EXPECT_EQ(item(0).FileName, "index.mp4");
    const QString file = QDir(folder()).filePath(QStringLiteral("index.mp4"));
    // The size shown must be that of the joined file on disk, put through the same FormatSize, and
    // not a sum of what was received.
    EXPECT_EQ(item(0).FileSize, FormatSize(float(QFileInfo(file).size())));
    const auto probe = ffmpegmedia::probe(file);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->videoStreams, 1);
    EXPECT_EQ(probe->audioStreams, 1);
    // A piece lasts about a second, so one lost or joined twice would move the length well past
    // the tolerance of 0.1.
    EXPECT_NEAR(probe->seconds, madestreams::sourceSeconds, 0.1);
    // The progress went up as any transfer's does, to the whole.
    const std::vector<std::string> statuses = m_screen.cellStatuses();
    EXPECT_THAT(statuses, Contains("100"));
    EXPECT_TRUE(std::ranges::any_of(m_screen.progresses, [](const RunProgress& p) {
        return p.bytesPerSecond > 0;
    })) << "the speed of the pieces was not shown";
    // The folder for the pieces must be gone too; folderEntries would list it, as the cancel test
    // below finds it by its dotted name.
    EXPECT_EQ(folderEntries(folder()), std::vector<std::string> { "index.mp4" });
}

TEST_F(StreamRunTest, AManifestAddressDownloadsToo)
{
    // The two maps take the picture from the first input and the sound from the second. DASH keeps
    // them as separate streams, so the download has to bring both into one file.
    ASSERT_TRUE(madestreams::make(made(),
        QString::fromLatin1("-map 0:v -map 1:a -f dash -seg_duration 1 manifest.mpd")
            .split(QLatin1Char(' '))));
    madestreams::serve(m_server, made(), "/d");
    m_commands.AddUrlToList(m_server.url("/d/manifest.mpd"));
    m_runner.ToggleDownloading();

    ASSERT_EQ(item(0).statusText(), itemtexts::Complete) << testing::PrintToString(m_screen.failures);
    EXPECT_EQ(item(0).FileName, "manifest.mp4");
}

TEST_F(StreamRunTest, TwoStreamsOfOneNameBecomeTwoFiles)
{
    ASSERT_TRUE(madestreams::make(made(),
        QString::fromLatin1("-f hls -hls_time 1 -hls_playlist_type vod index.m3u8").split(QLatin1Char(' ')),
        2));
    // The same files are served under two paths: the addresses differ, yet both end in index.m3u8
    // and so ask for the same index.mp4.
    madestreams::serve(m_server, made(), "/a");
    madestreams::serve(m_server, made(), "/b");
    m_commands.AddUrlToList(m_server.url("/a/index.m3u8"));
    m_commands.AddUrlToList(m_server.url("/b/index.m3u8"));
    m_runner.ToggleDownloading();

    ASSERT_EQ(item(0).statusText(), itemtexts::Complete) << testing::PrintToString(m_screen.failures);
    ASSERT_EQ(item(1).statusText(), itemtexts::Complete) << testing::PrintToString(m_screen.failures);
    EXPECT_EQ(item(0).FileName, "index.mp4");
    EXPECT_EQ(item(1).FileName, "index (2).mp4");
    // The numbered name comes first in the sorted list because a space sorts before a dot.
    EXPECT_EQ(folderEntries(folder()), (std::vector<std::string> { "index (2).mp4", "index.mp4" }));
}

TEST_F(StreamRunTest, WithSeveralAtOnceAStreamCountsAmongTheDownloadsWithItsSpeed)
{
    ASSERT_TRUE(madestreams::make(made(),
        QString::fromLatin1("-f hls -hls_time 1 -hls_playlist_type vod index.m3u8").split(QLatin1Char(' '))));
    // Both transfers are slowed so that they overlap: the clip's 200,000 bytes at 100,000 a second
    // take about two seconds.
    madestreams::serve(m_server, made(), "/s", 48 * 1024);
    ServedFile video;
    video.body = std::string(200'000, 'v');
    video.bytesPerSecond = 100'000;
    m_server.serveFile("/v/clip.mp4", video);
    m_runner.setSimultaneousDownloads(2);
    m_commands.AddUrlToList(m_server.url("/s/index.m3u8"));
    m_commands.AddUrlToList(m_server.url("/v/clip.mp4"));
    m_runner.ToggleDownloading();

    ASSERT_EQ(item(0).statusText(), itemtexts::Complete) << testing::PrintToString(m_screen.failures);
    ASSERT_EQ(item(1).statusText(), itemtexts::Complete) << testing::PrintToString(m_screen.failures);
    // One and the same report has to show both downloads, a speed and an estimate of the time
    // left; reports that each show a part of this do not count.
    EXPECT_TRUE(std::ranges::any_of(m_screen.progresses, [](const RunProgress& p) {
        return p.downloading == 2 && p.bytesPerSecond > 0 && p.secondsLeft >= 0;
    })) << "the stream was not counted with the video";
}

TEST_F(StreamRunTest, APieceThatFailsForAWhileCountsItsRetryDownAsAnyTransferDoes)
{
    ASSERT_TRUE(madestreams::make(made(),
        QString::fromLatin1("-f hls -hls_time 10 -hls_playlist_type vod index.m3u8").split(QLatin1Char(' ')),
        2));
    madestreams::serve(m_server, made(), "/v");
    const std::string piece = *readFile(QDir(made()).filePath(QStringLiteral("index0.ts")));
    // This comes after serve(), which has already given the piece a plain answer. Now its first
    // request gets a 503 and its second the bytes ffmpeg wrote, so that the retried stream can
    // still be joined.
    m_server.routeInTurn("GET", "/v/index0.ts",
        { ScriptedResponse::status("HTTP/1.1 503 Service Unavailable", "busy"),
            ScriptedResponse::ok(piece, "video/mp2t") });
    // A single delay means a single retry, hence "1 of 1". The countdown rounds up: 1500 ms left
    // reads as 2 s, and from 1000 ms on it reads as 1 s.
    m_download.setRetryPolicy(RetryPolicy { { std::chrono::milliseconds(1500) }, 0 });
    m_commands.AddUrlToList(m_server.url("/v/index.m3u8"));
    m_runner.ToggleDownloading();

    ASSERT_EQ(item(0).statusText(), itemtexts::Complete) << testing::PrintToString(m_screen.failures);
    EXPECT_THAT(m_screen.cellStatuses(), Contains("Retrying in 2 s (1 of 1)"));
    EXPECT_THAT(m_screen.cellStatuses(), Contains("Retrying in 1 s (1 of 1)"));
}

TEST_F(StreamRunTest, ALiveStreamEndsWithItsReason)
{
    // The playlist has no #EXT-X-ENDLIST, which in HLS means that more pieces may follow. The
    // piece a.ts has no route, since the run is to end before it asks for any.
    m_server.route("GET", "/live/index.m3u8",
        ScriptedResponse::ok(
            "#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4,\na.ts\n", "application/vnd.apple.mpegurl"));
    m_commands.AddUrlToList(m_server.url("/live/index.m3u8"));
    m_runner.ToggleDownloading();

    EXPECT_EQ(item(0).statusText(), itemtexts::Error);
    EXPECT_THAT(m_screen.failures, Contains(std::string("Live streams are not supported")));
    EXPECT_TRUE(folderEntries(folder()).empty());
}

TEST_F(StreamRunTest, ACancelKeepsThePiecesAndTheNextRunEndsComplete)
{
    ASSERT_TRUE(madestreams::make(made(),
        QString::fromLatin1("-f hls -hls_time 1 -hls_playlist_type vod index.m3u8").split(QLatin1Char(' ')),
        8));
    madestreams::serve(m_server, made(), "/v", 100 * 1024);
    m_commands.AddUrlToList(m_server.url("/v/index.m3u8"));
    // The user stops the run once a fifth is in.
    bool stopped = false;
    m_screen.onStatus = [&](const std::string& status) {
        bool isNumber = false;
        const int percent = QString::fromStdString(status).toInt(&isNumber);
        // Texts such as a retry's countdown are not numbers and are passed over. From 20 percent
        // on there are pieces to keep, and below 100 there is still something to stop. The flag
        // matters because ToggleDownloading both starts and stops, so it must be called just once
        // here.
        if (!stopped && isNumber && percent >= 20 && percent < 100) {
            stopped = true;
            m_runner.ToggleDownloading();
        }
    };
    m_screen.answer = true;
    m_runner.ToggleDownloading();
    EXPECT_EQ(item(0).statusText(), itemtexts::Cancelled);
    // The pieces wait in a hidden folder named after the playlist, where the next run finds them.
    EXPECT_THAT(folderEntries(folder()), Contains(".index.m3u8.parts"));

    m_screen.onStatus = {};
    const std::size_t before = m_server.bodyBytesSent();
    m_runner.ToggleDownloading();
    ASSERT_EQ(item(0).statusText(), itemtexts::Complete) << testing::PrintToString(m_screen.failures);
    // The server's count runs on across both runs, so the difference is what the second one cost.
    // It stays below the size of the pieces together only if kept ones are not fetched again.
    EXPECT_LT(m_server.bodyBytesSent() - before,
        std::size_t(madestreams::bytesOf(made(), { QStringLiteral(".ts") })));
    EXPECT_EQ(folderEntries(folder()), std::vector<std::string> { "index.mp4" });
}

TEST_F(StreamRunTest, RemovingTheItemBeingDownloadedStopsItsStreamAndTakesItsPieces)
{
    ASSERT_TRUE(madestreams::make(made(),
        QString::fromLatin1("-f hls -hls_time 1 -hls_playlist_type vod index.m3u8").split(QLatin1Char(' ')),
        12));
    madestreams::serve(m_server, made(), "/v", 100 * 1024);
    // Two pieces at a time, so that most are still to be asked for when the item goes.
    m_download.setConnectionLimit(2);
    m_commands.AddUrlToList(m_server.url("/v/index.m3u8"));
    bool removed = false;
    m_screen.onStatus = [&](const std::string& status) {
        bool isNumber = false;
        const int percent = QString::fromStdString(status).toInt(&isNumber);
        if (removed || !isNumber || percent < 20)
            return;
        // Set before the item is removed, so that a status arriving during the removal does not
        // remove a second time.
        removed = true;
        // As the list's Delete does: the item goes, then the runner hears of it.
        const DownloadItem item = m_list.at(0);
        // The local item is a copy. The list's own entry is gone after this call, and the runner
        // still needs the item's data to stop its work and clear up.
        m_list.RemoveItem(item.ID);
        m_runner.itemRemoved(item);
    };
    m_runner.ToggleDownloading();

    ASSERT_TRUE(removed);
    EXPECT_EQ(m_list.count(), 0);
    EXPECT_FALSE(m_runner.Downloading());
    // Requests are counted, not finished pieces, so those under way when the item went are
    // included and the bound leaves room for them.
    const auto pieces = std::ranges::count_if(
        m_server.requests(), [](const RecordedRequest& r) { return r.target.ends_with(".ts"); });
    EXPECT_LT(pieces, 10) << "the stream went on after its item was removed";
    // Unlike a cancel, which keeps the pieces for the next run, a removal leaves nothing behind.
    EXPECT_TRUE(folderEntries(folder()).empty());
}

} // namespace
