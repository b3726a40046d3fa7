// Streams made by ffmpeg, served by the loopback server, downloaded piece by
// piece on several connections and joined into one file that ffprobe reads.

#include "streams/StreamDownload.h"
#include "streams/PieceStore.h"
#include "transfer/HttpConnectionPool.h"
#include "transfer/HttpSession.h"

#include "tests/streams/MadeStreams.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

struct Kind {
    const char* name;
    QStringList ffmpeg;
    // The address asked for, under the stream's folder.
    const char* entry;
    const char* container;
};

void PrintTo(const Kind& kind, std::ostream* out)
{
    *out << kind.name;
}

QStringList words(const char* text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

std::vector<Kind> kinds()
{
    return {
        { "HlsTs", words("-f hls -hls_time 1 -hls_playlist_type vod index.m3u8"), "index.m3u8", "mp4" },
        { "HlsFmp4", words("-f hls -hls_time 1 -hls_playlist_type vod -hls_segment_type fmp4 index.m3u8"), "index.m3u8", "mp4" },
        { "HlsByteRanges", words("-f hls -hls_time 1 -hls_playlist_type vod -hls_flags single_file index.m3u8"), "index.m3u8", "mp4" },
        { "HlsMasterAudioApart",
            words("-map 0:v -map 0:v -map 1:a -s:v:1 160x90 -b:v:0 600k -b:v:1 200k -f hls -hls_time 1 -hls_playlist_type vod "
                  "-master_pl_name master.m3u8")
                << QStringLiteral("-var_stream_map") << QStringLiteral("v:0,agroup:aud v:1,agroup:aud a:0,agroup:aud")
                << QStringLiteral("out_%v.m3u8"),
            "master.m3u8", "mp4" },
        { "HlsAes128", words("-f hls -hls_time 1 -hls_playlist_type vod -hls_key_info_file keyinfo index.m3u8"), "index.m3u8", "mp4" },
        { "DashTimeline", words("-map 0:v -map 1:a -f dash -seg_duration 1 manifest.mpd"), "manifest.mpd", "mp4" },
        { "DashNumber", words("-map 0:v -map 1:a -f dash -seg_duration 1 -use_timeline 0 manifest.mpd"), "manifest.mpd", "mp4" },
        { "DashList", words("-map 0:v -map 1:a -f dash -seg_duration 1 -use_template 0 -use_timeline 0 manifest.mpd"), "manifest.mpd", "mp4" },
        { "DashBase", words("-map 0:v -map 1:a -f dash -seg_duration 1 -single_file 1 manifest.mpd"), "manifest.mpd", "mp4" },
    };
}

class StreamDownloadTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Makes the stream of kind into its own folder and serves it under "/NAME".
    void makeAndServe(const Kind& kind)
    {
        folder = path(QStringLiteral("made-") + QString::fromLatin1(kind.name));
        QDir().mkpath(folder);
        if (kind.ffmpeg.contains(QStringLiteral("keyinfo"))) {
            ASSERT_TRUE(writeFile(QDir(folder).filePath(QStringLiteral("key.bin")), QByteArray("0123456789abcdef")));
            ASSERT_TRUE(writeFile(QDir(folder).filePath(QStringLiteral("keyinfo")),
                QByteArray(QByteArray("key.bin\n") + QDir(folder).filePath(QStringLiteral("key.bin")).toUtf8() + "\n")));
        }
        const QString failure = madestreams::make(folder, kind.ffmpeg);
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        madestreams::serve(server, folder, std::string("/") + kind.name);
        address = server.url(std::string("/") + kind.name + "/" + kind.entry);
    }

    StreamDownload::Result run(StreamDownload::Request request, std::function<bool(qint64, qint64)> stopWhen = {})
    {
        std::shared_ptr<HttpSession> session = HttpSession::open(pool, "Tarvik test", 5000ms, 10000ms);
        qint64 lastDone = 0;
        qint64 lastExpected = 0;
        StreamDownload stream(
            session, [&] { return stopWhen && stopWhen(lastDone, lastExpected); },
            [&](qint64 done, qint64 expected) {
                EXPECT_LE(done, expected);
                lastDone = done;
                lastExpected = expected;
                progressSeen = true;
            });
        StreamDownload::Result result = stream.run(request);
        fetched += stream.bytesFetched();
        peak = std::max(peak, stream.peakConnections());
        return result;
    }

    StreamDownload::Request request(const std::string& target = {}) const
    {
        StreamDownload::Request r;
        r.address = address;
        r.target = target.empty() ? path(QStringLiteral("video.m3u8")).toStdString() : target;
        r.connections = 4;
        r.retry.delays = { 10ms, 10ms };
        r.stallLimit = 5000ms;
        return r;
    }

    QTemporaryDir dir;
    LoopbackServer server;
    std::shared_ptr<HttpConnectionPool> pool = HttpConnectionPool::create();
    QString folder;
    std::string address;
    qint64 fetched = 0;
    int peak = 0;
    bool progressSeen = false;
};

class EveryKind : public StreamDownloadTest, public ::testing::WithParamInterface<Kind> { };

TEST_P(EveryKind, DownloadsCompleteAsOneFileWithVideoAndAudioOfTheSourcesLength)
{
    makeAndServe(GetParam());
    const StreamDownload::Result result = run(request());
    ASSERT_EQ(result.end, StreamDownload::Result::End::Complete) << result.failure;
    EXPECT_EQ(result.file, path(QStringLiteral("video.mp4")).toStdString());
    const madestreams::Probe probe = madestreams::probe(QString::fromStdString(result.file));
    ASSERT_TRUE(probe.error.isEmpty()) << probe.error.toStdString();
    EXPECT_EQ(probe.video, 1);
    EXPECT_EQ(probe.audio, 1);
    EXPECT_NEAR(probe.duration, madestreams::sourceSeconds, 0.1);
    EXPECT_TRUE(probe.container.contains(QLatin1String(GetParam().container))) << probe.container.toStdString();
    EXPECT_TRUE(progressSeen);
    EXPECT_GT(peak, 1) << "the pieces came one at a time";
    // Nothing is left beside it: the pieces' folder is gone.
    EXPECT_EQ(folderEntries(dir.path()),
        (std::vector<std::string> { "made-" + std::string(GetParam().name), "video.mp4" }));
}

INSTANTIATE_TEST_SUITE_P(Streams, EveryKind, ::testing::ValuesIn(kinds()),
    [](const ::testing::TestParamInfo<Kind>& kind) { return std::string(kind.param.name); });

} // namespace
