// Streams made by ffmpeg, served by the loopback server, downloaded piece by
// piece on several connections and joined into one file that ffprobe reads.

#include "streams/StreamDownload.h"

#include "streams/PieceStore.h"
#include "tests/support/FfmpegMedia.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MadeStreams.h"
#include "tests/support/NginxServer.h"
#include "tests/support/TestFiles.h"
#include "transfer/http/HttpConnectionPool.h"
#include "transfer/http/HttpSession.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <tuple>

using namespace std::chrono_literals;

namespace {

// One way of having ffmpeg lay out a stream. The name is used for the made folder, the path on the
// server and the name of the test, so it must be unique and hold only letters and digits.
struct Kind {
    const char* name;
    QStringList ffmpeg;
    // The address asked for, under the stream's folder.
    const char* entry;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const Kind& kind, std::ostream* out)
{
    *out << kind.name;
}

// Splits at each space, and a run of spaces gives no empty argument. An argument that itself
// contains a space cannot be written this way and has to be appended to the list on its own.
QStringList words(const char* text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

std::vector<Kind> kinds()
{
    // The same source is cut as separate files, as ranges of one file, with the sound apart,
    // encrypted, and by each way a DASH manifest can name its pieces. The stream map of
    // HlsMasterAudioApart contains spaces and is therefore appended with <<. There ffmpeg replaces
    // %v by the index of the variant: out_0 and out_1 are the pictures, out_2 the sound.
    return {
        { "HlsTs", words("-f hls -hls_time 1 -hls_playlist_type vod index.m3u8"), "index.m3u8" },
        { "HlsFmp4", words("-f hls -hls_time 1 -hls_playlist_type vod -hls_segment_type fmp4 index.m3u8"),
            "index.m3u8" },
        { "HlsByteRanges",
            words("-f hls -hls_time 1 -hls_playlist_type vod -hls_flags single_file index.m3u8"),
            "index.m3u8" },
        { "HlsMasterAudioApart",
            words("-map 0:v -map 0:v -map 1:a -s:v:1 160x90 -b:v:0 600k -b:v:1 200k -f hls -hls_time 1 "
                  "-hls_playlist_type vod "
                  "-master_pl_name master.m3u8")
                << QStringLiteral("-var_stream_map")
                << QStringLiteral("v:0,agroup:aud v:1,agroup:aud a:0,agroup:aud")
                << QStringLiteral("out_%v.m3u8"),
            "master.m3u8" },
        { "HlsAes128",
            words("-f hls -hls_time 1 -hls_playlist_type vod -hls_key_info_file keyinfo index.m3u8"),
            "index.m3u8" },
        { "DashTimeline", words("-map 0:v -map 1:a -f dash -seg_duration 1 manifest.mpd"), "manifest.mpd" },
        { "DashNumber", words("-map 0:v -map 1:a -f dash -seg_duration 1 -use_timeline 0 manifest.mpd"),
            "manifest.mpd" },
        { "DashList",
            words("-map 0:v -map 1:a -f dash -seg_duration 1 -use_template 0 -use_timeline 0 manifest.mpd"),
            "manifest.mpd" },
        { "DashBase", words("-map 0:v -map 1:a -f dash -seg_duration 1 -single_file 1 manifest.mpd"),
            "manifest.mpd" },
    };
}

// Holds what one test needs: a folder, a server and a connection pool, new for each test.
// makeAndServe, or the test itself, must set address before request is called, since request
// copies it. run can then be called several times; it adds to fetched and keeps the highest peak,
// so these describe all the runs of a test and not just the last.
class StreamDownloadTest : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so nothing is written without a
    // valid folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Makes the stream of kind into its own folder and serves it under "/NAME".
    void makeAndServe(const Kind& kind)
    {
        // The folder is named after the kind, so one test can make several kinds beside each
        // other.
        folder = path(QStringLiteral("made-") + QString::fromLatin1(kind.name));
        QDir().mkpath(folder);
        // An encrypted kind is known by its keyinfo argument. Both files must exist before ffmpeg
        // starts, because it reads them while it makes the stream.
        if (kind.ffmpeg.contains(QStringLiteral("keyinfo"))) {
            ASSERT_TRUE(
                writeFile(QDir(folder).filePath(QStringLiteral("key.bin")), QByteArray("0123456789abcdef")));
            // The first line is the address that ffmpeg writes into the playlist, relative so that
            // the key is fetched from beside it; the second is the path from which ffmpeg reads
            // the key itself.
            ASSERT_TRUE(writeFile(QDir(folder).filePath(QStringLiteral("keyinfo")),
                QByteArray(QByteArray("key.bin\n") + QDir(folder).filePath(QStringLiteral("key.bin")).toUtf8()
                    + "\n")));
        }
        ASSERT_TRUE(madestreams::make(folder, kind.ffmpeg));
        madestreams::serve(server, folder, std::string("/") + kind.name);
        address = server.url(std::string("/") + kind.name + "/" + kind.entry);
    }

    // Downloads once with a new session on the shared pool. The progress callback stores the
    // latest numbers and the cancel callback hands them to stopWhen, so a test can stop at a
    // chosen point of the download. Without stopWhen the run is never cancelled.
    StreamDownload::Result run(
        const StreamDownload::Request& request, std::function<bool(qint64, qint64)> stopWhen = {})
    {
        std::shared_ptr<HttpSession> session = HttpSession::open(pool, "Tarvik test", 5000ms, 10000ms);
        qint64 lastDone = 0;
        qint64 lastExpected = 0;
        // Both callbacks hold references to locals of this method. That works because the
        // StreamDownload is a local declared after them and is destroyed first.
        StreamDownload stream(
            session, [&] { return stopWhen && stopWhen(lastDone, lastExpected); },
            [&](qint64 done, qint64 expected, qint64) {
                // This holds for every report in every test: the expected size must never fall
                // behind what has already been fetched.
                EXPECT_LE(done, expected);
                lastDone = done;
                lastExpected = expected;
                progressSeen = true;
            });
        StreamDownload::Result result = stream.run(request);
        // Added up over the runs. A test that wants the bytes of a later run alone has to set
        // fetched to 0 first.
        fetched += stream.bytesFetched();
        peak = std::max(peak, stream.peakConnections());
        return result;
    }

    // ffprobe reads one video and one audio stream of that length in file.
    static void expectVideoAndAudio(const std::string& file, double seconds)
    {
        const std::optional<ffmpegmedia::Probe> probe = ffmpegmedia::probe(QString::fromStdString(file));
        // The probe is empty when there is no result, and the lines below dereference it.
        ASSERT_TRUE(probe);
        EXPECT_EQ(probe->videoStreams, 1);
        EXPECT_EQ(probe->audioStreams, 1);
        // A tenth of a second is well below the one second asked for each piece, so a missing last
        // piece shows.
        EXPECT_NEAR(probe->seconds, seconds, 0.1);
    }

    // The default target ends in .m3u8, as a name taken from the address would. The finished file
    // gets the extension of its container instead, video.mp4 or video.mkv.
    StreamDownload::Request request(const std::string& target = {}) const
    {
        StreamDownload::Request r;
        r.address = address;
        r.target = target.empty() ? path(QStringLiteral("video.m3u8")).toStdString() : target;
        r.connections = 4;
        // Waits this short keep the tests with failing pieces quick.
        r.retry.delays = { 10ms, 10ms };
        r.stallLimit = 5000ms;
        return r;
    }

    // Members are destroyed in reverse order, so the folder is removed only after the pool and the
    // server are gone.
    QTemporaryDir dir;
    LoopbackServer server;
    std::shared_ptr<HttpConnectionPool> pool = HttpConnectionPool::create();
    QString folder;
    std::string address;
    qint64 fetched = 0;
    int peak = 0;
    bool progressSeen = false;
};

// Runs the same test once for each entry of kinds().
class EveryKind : public StreamDownloadTest, public ::testing::WithParamInterface<Kind> { };

// The common path for every layout: make, serve, download, join, probe. The exact file name shows
// that the extension of the target was replaced, and the folder listing shows that only the made
// stream and the result remain.
TEST_P(EveryKind, DownloadsCompleteAsOneFileWithVideoAndAudioOfTheSourcesLength)
{
    makeAndServe(GetParam());
    const StreamDownload::Result result = run(request());
    ASSERT_EQ(result.end, StreamDownload::Result::End::Complete) << result.failure;
    EXPECT_EQ(result.file, path(QStringLiteral("video.mp4")).toStdString());
    expectVideoAndAudio(result.file, madestreams::sourceSeconds);
    EXPECT_TRUE(progressSeen);
    // At least two connections must have been in use at the same moment. Without this check a
    // download that takes one piece after the other would pass too.
    EXPECT_GT(peak, 1) << "the pieces came one at a time";
    // Nothing is left beside it: the pieces' folder is gone.
    EXPECT_EQ(folderEntries(dir.path()),
        (std::vector<std::string> { "made-" + std::string(GetParam().name), "video.mp4" }));
}

INSTANTIATE_TEST_SUITE_P(Streams, EveryKind, ::testing::ValuesIn(kinds()),
    [](const ::testing::TestParamInfo<Kind>& kind) { return std::string(kind.param.name); });

} // namespace

namespace {

// The list is static so that the returned reference stays valid after the call. The name must be
// one of those in kinds(). It is compared as a string_view, because comparing two char pointers
// would compare addresses.
const Kind& kindNamed(const char* name)
{
    static const std::vector<Kind> all = kinds();
    return *std::ranges::find_if(all, [&](const Kind& kind) { return std::string_view(kind.name) == name; });
}

// Stops a download at half, runs the same request again and compares the result with an
// uninterrupted run. The second run must find the kept pieces by itself, since nothing but the
// target and the address links it to the first.
TEST_F(StreamDownloadTest, StoppedHalfWayContinuesWithTheMissingBytesOnlyAndEndsAsAnUnbrokenRunEnds)
{
    folder = path(QStringLiteral("made"));
    ASSERT_TRUE(madestreams::make(folder, words("-f hls -hls_time 1 -hls_playlist_type vod index.m3u8"), 12));
    // Slow enough that pieces are caught half way, on eight connections.
    madestreams::serve(server, folder, "/s", 300 * 1024);
    address = server.url("/s/index.m3u8");
    // Only the pieces are counted, not the playlist, so this is the least that a complete download
    // has to fetch.
    const qint64 streamBytes = madestreams::bytesOf(folder, { QStringLiteral(".ts") });

    // The target gets a folder of its own so that its entries can be compared exactly at the end.
    StreamDownload::Request stopped = request(path(QStringLiteral("stopped/video.mp4")).toStdString());
    stopped.connections = 8;
    QDir().mkpath(path(QStringLiteral("stopped")));
    // expected > 0 matters: while both numbers are still 0, 0 * 2 >= 0 would be true and the run
    // would stop before any piece was begun.
    const StreamDownload::Result first
        = run(stopped, [](qint64 done, qint64 expected) { return expected > 0 && done * 2 >= expected; });
    ASSERT_EQ(first.end, StreamDownload::Result::End::Cancelled);
    // The pieces wait in a hidden folder beside the target, named after the finished file. A name
    // ending in .partial is a piece that was cut off half way.
    const std::vector<std::string> kept = folderEntries(path(QStringLiteral("stopped/.video.mp4.parts")));
    EXPECT_TRUE(std::ranges::any_of(kept, [](const std::string& name) { return name.ends_with(".partial"); }))
        << "no piece was kept part way";
    // The first run must have left something to fetch, or the second would prove nothing.
    EXPECT_LT(fetched, streamBytes);

    const StreamDownload::Result second = run(stopped);
    ASSERT_EQ(second.end, StreamDownload::Result::End::Complete) << second.failure;
    // fetched now covers both runs. Together they need at least the bytes of the stream, and the
    // 5% above that leaves room for a little fetched twice, but not for starting again: half a
    // stream plus a whole one would be about 1.5 times as much.
    EXPECT_LE(double(fetched), 1.05 * double(streamBytes));
    EXPECT_GE(fetched, streamBytes);

    // The comparison run uses four connections instead of eight. Equal bytes therefore also show
    // that the order in which pieces arrive does not reach the joined file.
    QDir().mkpath(path(QStringLiteral("whole")));
    const StreamDownload::Result whole = run(request(path(QStringLiteral("whole/video.mp4")).toStdString()));
    ASSERT_EQ(whole.end, StreamDownload::Result::End::Complete) << whole.failure;
    EXPECT_EQ(readFile(second.file), readFile(whole.file));
    // The folder of the pieces is removed once the file is complete.
    EXPECT_EQ(folderEntries(path(QStringLiteral("stopped"))), std::vector<std::string> { "video.mp4" });
}

// Address, target and piece names stay the same while the stream behind them changes. Pieces kept
// from the first run would fit by name alone, and joining them would mix two streams in one file.
TEST_F(StreamDownloadTest, AChangedPlaylistStartsOver)
{
    folder = path(QStringLiteral("made"));
    ASSERT_TRUE(madestreams::make(folder, words("-f hls -hls_time 1 -hls_playlist_type vod index.m3u8"), 8));
    madestreams::serve(server, folder, "/s", 200 * 1024);
    address = server.url("/s/index.m3u8");
    const StreamDownload::Result first
        = run(request(), [](qint64 done, qint64 expected) { return expected > 0 && done * 2 >= expected; });
    // The first run has to end part way, so that pieces of the old stream are there to be wrongly
    // reused.
    ASSERT_EQ(first.end, StreamDownload::Result::End::Cancelled);

    // The same names, other pieces: a stream of another tone and half the length.
    const QString other = path(QStringLiteral("other"));
    ASSERT_TRUE(madestreams::make(other, words("-f hls -hls_time 1 -hls_playlist_type vod index.m3u8"), 4));
    madestreams::serve(server, other, "/s");
    // Reset so that only the second run is counted. It must fetch at least all the pieces of the
    // new stream, which fails if an old piece was kept in place of a new one.
    fetched = 0;
    const StreamDownload::Result second = run(request());
    ASSERT_EQ(second.end, StreamDownload::Result::End::Complete) << second.failure;
    EXPECT_GE(fetched, madestreams::bytesOf(other, { QStringLiteral(".ts") }));
    // The new stream is 4 s long and the old one 8 s, so the length tells them apart.
    expectVideoAndAudio(second.file, 4.0);
}

TEST_F(StreamDownloadTest, TimestampsGoOnAcrossADiscontinuity)
{
    // Two streams made apart, each starting at the same timestamps.
    for (const char* part : { "a", "b" }) {
        // The file names start with a or b, such as a0.ts and b0.ts, so that the pieces of both
        // streams can be served under one path without replacing each other.
        const QString made = path(QString::fromLatin1(part));
        ASSERT_TRUE(madestreams::make(made,
            words("-f hls -hls_time 1 -hls_playlist_type vod -hls_segment_filename")
                << QString::fromLatin1(part) + QStringLiteral("%d.ts") << QStringLiteral("index.m3u8"),
            3));
        madestreams::serve(server, made, "/s");
    }
    const std::string a = *readFile(path(QStringLiteral("a/index.m3u8")));
    const std::string b = *readFile(path(QStringLiteral("b/index.m3u8")));
    // Joins the piece lines of both playlists with a discontinuity between them. The head and the
    // end line of each are left out, because an end line in the middle would close the playlist
    // before the second stream.
    const std::string media =
        [](const std::string& text) {
            // The lines between the head and the end.
            const auto from = text.find("#EXTINF");
            return text.substr(from, text.find("#EXT-X-ENDLIST") - from);
        }(a)
        + "#EXT-X-DISCONTINUITY\n" + [](const std::string& text) {
              const auto from = text.find("#EXTINF");
              return text.substr(from, text.find("#EXT-X-ENDLIST") - from);
          }(b);
    // Written as a finished playlist: without its end line it would be refused as a live stream.
    server.route("GET", "/s/joined.m3u8",
        ScriptedResponse::ok(
            "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXT-X-PLAYLIST-TYPE:VOD\n" + media + "#EXT-X-ENDLIST\n",
            "application/vnd.apple.mpegurl"));
    address = server.url("/s/joined.m3u8");
    const StreamDownload::Result result = run(request());
    ASSERT_EQ(result.end, StreamDownload::Result::End::Complete) << result.failure;
    // 3 s + 3 s. If the timestamps of the second part began again where the first part's did, the
    // two would overlap and the length would come out near 3 s.
    expectVideoAndAudio(result.file, 6.0);
}

// VP8 and Vorbis are made here in WebM pieces. The container follows from the codecs, so the same
// default target that gives video.mp4 elsewhere ends as video.mkv.
TEST_F(StreamDownloadTest, CodecsThatDoNotFitMp4AreJoinedIntoMatroska)
{
    folder = path(QStringLiteral("made"));
    ASSERT_TRUE(madestreams::make(folder,
        words("-map 0:v -map 1:a -f dash -seg_duration 1 -dash_segment_type webm manifest.mpd"), 3,
        words("-c:v libvpx -deadline realtime -cpu-used 8 -g 25 -b:v 300k -c:a libvorbis")));
    madestreams::serve(server, folder, "/s");
    address = server.url("/s/manifest.mpd");
    const StreamDownload::Result result = run(request());
    ASSERT_EQ(result.end, StreamDownload::Result::End::Complete) << result.failure;
    EXPECT_EQ(result.file, path(QStringLiteral("video.mkv")).toStdString());
    expectVideoAndAudio(result.file, 3.0);
}

// What was chosen is read from the requests the server saw. out_1 is 90 lines high, so a limit of
// 100 leaves only that one, and a limit of 50 leaves none, which falls back to the smallest
// picture.
TEST_F(StreamDownloadTest, TheQualitySettingTakesTheBestVariantWithinTheHeightLimit)
{
    makeAndServe(kindNamed("HlsMasterAudioApart"));
    for (const auto& [limit, wanted, unwanted] : { std::tuple(std::optional<int>(), "/out_0", "/out_1"),
             std::tuple(std::optional<int>(720), "/out_0", "/out_1"),
             std::tuple(std::optional<int>(100), "/out_1", "/out_0"),
             // None is that small: the smallest picture rather than the sound alone.
             std::tuple(std::optional<int>(50), "/out_1", "/out_0") }) {
        // The limit goes into the name, with 0 for none, so that each round has a target of its
        // own.
        StreamDownload::Request r
            = request(path(QStringLiteral("video-%1.mp4").arg(limit.value_or(0))).toStdString());
        r.heightLimit = limit;
        // The server's list grows through all the rounds, so only the requests from this index on
        // belong to the current one.
        const std::size_t before = server.requests().size();
        const StreamDownload::Result result = run(r);
        ASSERT_EQ(result.end, StreamDownload::Result::End::Complete) << result.failure;
        bool sawWanted = false;
        bool sawAudio = false;
        const auto requests = server.requests();
        for (std::size_t i = before; i < requests.size(); ++i) {
            const std::string& target = requests[i].target;
            sawWanted = sawWanted || target.find(wanted) != std::string::npos;
            sawAudio = sawAudio || target.find("/out_2") != std::string::npos;
            // Compared by the start of the name, which the playlist of a variant shares with its
            // pieces. Not even the playlist of the variant left out may be fetched.
            EXPECT_EQ(target.find(unwanted), std::string::npos) << target;
        }
        EXPECT_TRUE(sawWanted);
        // The pictures carry no sound of their own here. Without a fetch of out_2 the file would
        // be silent.
        EXPECT_TRUE(sawAudio) << "the audio apart was not fetched";
    }
}

// Every other piece can be had; one missing for good is enough to fail the whole stream. The
// reason names both the status and the address, so a user can see which piece it was.
TEST_F(StreamDownloadTest, APieceThatFailsForGoodFailsTheStreamWithItsReason)
{
    makeAndServe(kindNamed("HlsTs"));
    // Set after makeAndServe, so that this answer takes the place of the piece just served there.
    server.route("GET", "/HlsTs/index3.ts", ScriptedResponse::status("HTTP/1.1 404 Not Found", "gone"));
    const StreamDownload::Result result = run(request());
    EXPECT_EQ(result.end, StreamDownload::Result::End::Failed);
    EXPECT_EQ(result.failure,
        "A piece of the stream could not be downloaded: HTTP 404 (" + server.url("/HlsTs/index3.ts") + ")");
    // No file may stand under the final name, where it would pass for a finished video.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("video.mp4"))));
}

// Content networks answer a piece that is gone with an error page and "200 OK"; joined, it
// leaves a hole in the picture of a file that plays on and looks whole.
TEST_F(StreamDownloadTest, APieceAnsweredWithAPageFailsTheStreamRatherThanLeavingAHole)
{
    // It begins with a line break before the markup, so looking only at the first byte would not
    // recognise it.
    const std::string page = "\n<!DOCTYPE html><html><body><h1>Not Found</h1></body></html>\n";
    struct Case {
        const char* kind;
        const char* piece;
        const char* type;
    };
    int tries = 0;
    // The first and last cases give themselves away by the type. In the two between, the type is
    // the right one for a piece and only the body shows the page. The encrypted case must report
    // the page too, and not a failed decryption.
    for (const Case& c : {
             Case { "HlsTs", "index2.ts", "text/html; charset=utf-8" },
             Case { "HlsTs", "index2.ts", "video/mp2t" },
             Case { "HlsFmp4", "index1.m4s", "video/iso.segment" },
             Case { "HlsAes128", "index2.ts", "text/html" },
         }) {
        // Adds the kind and the type to every failure in this round, since two rounds use the same
        // kind and piece.
        SCOPED_TRACE(std::string(c.kind) + " " + c.type);
        makeAndServe(kindNamed(c.kind));
        const std::string piece = std::string("/") + c.kind + "/" + c.piece;
        server.route("GET", piece, ScriptedResponse::ok(page, c.type));
        // Numbered by round, because the kind alone would give two rounds the same target.
        const std::string target = path(QStringLiteral("video-%1").arg(++tries)).toStdString();
        const StreamDownload::Result result = run(request(target + ".m3u8"));
        EXPECT_EQ(result.end, StreamDownload::Result::End::Failed);
        EXPECT_EQ(result.failure,
            "A piece of the stream could not be downloaded: the server answered with a page instead of the "
            "piece ("
                + server.url(piece) + ")");
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(target + ".mp4")));
    }
}

// Two passing failures in one stream: index1.ts is answered with 503 first and then properly,
// while index2.ts breaks off after half its bytes. Neither may fail the download, and the broken
// one must not be fetched from the start again.
TEST_F(StreamDownloadTest, APieceThatFailsForAWhileIsAskedAgain)
{
    makeAndServe(kindNamed("HlsTs"));
    const std::string piece = *readFile(QDir(folder).filePath(QStringLiteral("index2.ts")));
    ScriptedResponse cut = ScriptedResponse::status(
        "HTTP/1.1 200 OK", piece, { "Accept-Ranges: bytes", "ETag: " + madestreams::etagOf(piece) });
    // The server has to honour ranges and give an ETag, so that the rest can be asked for and
    // matched to the part already held.
    cut.servesRanges = true;
    cut.closeAfterBodyBytes = piece.size() / 2;
    ScriptedResponse whole = cut;
    // The same body and ETag without the cut, so the second answer counts as the same version.
    whole.closeAfterBodyBytes.reset();
    server.routeInTurn("GET", "/HlsTs/index1.ts",
        { ScriptedResponse::status("HTTP/1.1 503 Service Unavailable", "busy"),
            ScriptedResponse::ok(
                *readFile(QDir(folder).filePath(QStringLiteral("index1.ts"))), "video/mp2t") });
    server.routeInTurn("GET", "/HlsTs/index2.ts", { cut, whole });
    const StreamDownload::Result result = run(request());
    ASSERT_EQ(result.end, StreamDownload::Result::End::Complete) << result.failure;
    expectVideoAndAudio(result.file, madestreams::sourceSeconds);
    // The cut piece went on from where it stopped.
    std::vector<std::string> ranges;
    for (const RecordedRequest& asked : server.requests()) {
        if (asked.target == "/HlsTs/index2.ts")
            ranges.push_back(asked.header("Range"));
    }
    // Two requests and no more: the first without a Range, the second from the byte where the
    // connection closed. For a piece of 1000 bytes that would be "bytes=500-".
    EXPECT_EQ(ranges, (std::vector<std::string> { "", "bytes=" + std::to_string(piece.size() / 2) + "-" }));
}

// Half of the old piece is already stored when the rest arrives from another version. Appending it
// would give a piece of about the right size made of two halves that do not belong together, so
// the part held must be thrown away.
TEST_F(StreamDownloadTest, APieceBegunIsContinuedOnlyFromTheVersionItBeganWith)
{
    makeAndServe(kindNamed("HlsTs"));
    // The same piece of a stream of another tone stands in for a new version.
    const QString other = path(QStringLiteral("other"));
    // Made with other settings but the same cutting and length, so its index2.ts can take the
    // place of the first without changing the length of the video.
    ASSERT_TRUE(madestreams::make(other, kindNamed("HlsTs").ffmpeg, madestreams::sourceSeconds,
        words("-c:v libx264 -preset ultrafast -g 25 -sc_threshold 0 -c:a aac -b:a 96k")));
    const std::string oldPiece = *readFile(QDir(folder).filePath(QStringLiteral("index2.ts")));
    const std::string newPiece = *readFile(QDir(other).filePath(QStringLiteral("index2.ts")));
    // The ETag is made from the body. Equal pieces would have equal tags, and the change could not
    // be noticed.
    ASSERT_NE(oldPiece, newPiece);
    const auto answer = [](const std::string& body) {
        ScriptedResponse response = ScriptedResponse::status(
            "HTTP/1.1 200 OK", body, { "Accept-Ranges: bytes", "ETag: " + madestreams::etagOf(body) });
        response.servesRanges = true;
        return response;
    };
    ScriptedResponse cut = answer(oldPiece);
    cut.closeAfterBodyBytes = oldPiece.size() / 2;
    // This server answers a range whatever If-Range names, as some do.
    server.routeInTurn("GET", "/HlsTs/index2.ts", { cut, answer(newPiece) });
    const StreamDownload::Result result = run(request());
    ASSERT_EQ(result.end, StreamDownload::Result::End::Complete) << result.failure;
    expectVideoAndAudio(result.file, madestreams::sourceSeconds);

    // Each request for the piece as its Range and If-Range. An empty string means that the header
    // was not sent.
    std::vector<std::pair<std::string, std::string>> asked;
    for (const RecordedRequest& r : server.requests()) {
        if (r.target == "/HlsTs/index2.ts")
            asked.emplace_back(r.header("Range"), r.header("If-Range"));
    }
    // The rest was asked for from the first version; another came, and the piece started over.
    const std::vector<std::pair<std::string, std::string>> wanted { { "", "" },
        { "bytes=" + std::to_string(oldPiece.size() / 2) + "-", madestreams::etagOf(oldPiece) }, { "", "" } };
    // A whole request, then the rest tied to the old ETag, then a whole request again with neither
    // header. The last one shows that nothing of the first half was kept.
    EXPECT_EQ(asked, wanted);
}

// The playlist names its pieces relatively, and only /HlsTs/ has them. Resolved against the
// address first asked for, they would be looked for under /elsewhere/ and not found.
TEST_F(StreamDownloadTest, APlaylistBehindARedirectionNamesItsPiecesFromWhereItCame)
{
    makeAndServe(kindNamed("HlsTs"));
    server.route("GET", "/elsewhere/index.m3u8", ScriptedResponse::redirect(server.url("/HlsTs/index.m3u8")));
    address = server.url("/elsewhere/index.m3u8");
    const StreamDownload::Result result = run(request());
    ASSERT_EQ(result.end, StreamDownload::Result::End::Complete) << result.failure;
    expectVideoAndAudio(result.file, madestreams::sourceSeconds);
}

// The wrong key has the right length of sixteen bytes, so it can be noticed only when a piece is
// decrypted with it.
TEST_F(StreamDownloadTest, AWrongKeyFailsTheStreamRatherThanJoiningNoise)
{
    makeAndServe(kindNamed("HlsAes128"));
    server.route(
        "GET", "/HlsAes128/key.bin", ScriptedResponse::ok("fedcba9876543210", "application/octet-stream"));
    const StreamDownload::Result result = run(request());
    EXPECT_EQ(result.end, StreamDownload::Result::End::Failed);
    // Only the start is compared: several pieces are fetched at once, and which of them fails
    // first is not fixed.
    EXPECT_TRUE(result.failure.starts_with(
        "A piece of the stream could not be downloaded: it could not be decrypted"))
        << result.failure;
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("video.mp4"))));
}

// The limit is checked from the server's side, in its record of connections, and not from the
// counter of the download itself.
TEST_F(StreamDownloadTest, OverHttpsThePiecesShareTheConnectionsAllowedToARealServer)
{
    // The root of the server is www, so the folder s below it becomes the path /s/ of the address.
    folder = path(QStringLiteral("www/s"));
    ASSERT_TRUE(madestreams::make(folder, words("-map 0:v -map 1:a -f dash -seg_duration 1 manifest.mpd")));
    NginxSetup setup;
    setup.folder = path(QStringLiteral("www"));
    NginxServer nginx(setup);
    ASSERT_TRUE(nginx.isRunning()) << nginx.problem();
    // Trusted by this test alone; the variable that libcurl reads first.
    const std::optional<QByteArray> before = qEnvironmentVariableIsSet("CURL_CA_BUNDLE")
        ? std::optional(qgetenv("CURL_CA_BUNDLE"))
        : std::nullopt;
    // Set before run opens its session, so that the test server's own certificate is accepted
    // there.
    qputenv("CURL_CA_BUNDLE", nginx.certificateFile().toUtf8());
    // Runs on every way out of the test, a failed ASSERT included, so that later tests in the
    // process do not inherit the setting. An unset variable is removed again, since an empty one
    // is not the same as none.
    const auto restore = qScopeGuard([&] {
        if (before)
            qputenv("CURL_CA_BUNDLE", *before);
        else
            qunsetenv("CURL_CA_BUNDLE");
    });
    address = nginx.url("/s/manifest.mpd");
    StreamDownload::Request r = request(path(QStringLiteral("video.mpd")).toStdString());
    r.connections = 8;
    const StreamDownload::Result result = run(r);
    ASSERT_EQ(result.end, StreamDownload::Result::End::Complete) << result.failure;
    expectVideoAndAudio(result.file, madestreams::sourceSeconds);
    const std::vector<NginxRequest> requests = nginx.requests();
    // More requests than the eight connections allowed. With fewer, no connection would have to be
    // used twice.
    ASSERT_GT(requests.size(), 10u);
    // Pieces come over HTTP/1.1, as every ranged fetch of the transfer does (this libcurl
    // mixes up the blocks of HTTP/2 streams that share a connection), on kept connections:
    // no more than the limit, and fewer than the requests.
    std::map<long, int> piecesOn;
    for (const NginxRequest& asked : requests) {
        // The manifest is left out: the protocol and the connections are checked for the pieces
        // only.
        if (asked.target == "/s/manifest.mpd")
            continue;
        EXPECT_EQ(asked.protocol, "HTTP/1.1") << asked.target;
        ++piecesOn[asked.connection];
    }
    // Each key of the map is one connection, so its size is the number of connections that carried
    // pieces.
    EXPECT_LE(piecesOn.size(), 8u);
    EXPECT_TRUE(std::ranges::any_of(piecesOn, [](const auto& on) { return on.second > 1; }))
        << "no connection was kept";
}

// One stream that must be refused, with the exact reason a user gets to read. The text is a
// std::string because some of the texts are put together when the list is built.
struct Refusal {
    const char* name;
    const char* target;
    std::string text;
    const char* reason;
};

void PrintTo(const Refusal& refusal, std::ostream* out)
{
    *out << refusal.name;
}

// A complete playlist with the given number of one-second pieces. It has its end line, so the
// count is the only thing that can be held against it.
std::string manyPieces(std::size_t count)
{
    std::string text = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n";
    for (std::size_t i = 0; i < count; ++i)
        text += "#EXTINF:1,\np" + std::to_string(i) + ".ts\n";
    return text + "#EXT-X-ENDLIST\n";
}

std::vector<Refusal> refusals()
{
    // Stops inside the open AdaptationSet, so that an element can be put in before mpdEnd adds the
    // representation and closes everything.
    const std::string mpd
        = "<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\" "
          "mediaPresentationDuration=\"PT6S\"><Period><AdaptationSet contentType=\"video\">";
    const std::string mpdEnd
        = "<Representation id=\"v\" bandwidth=\"1000\"><SegmentTemplate media=\"v$Number$.m4s\" "
          "duration=\"1\"/></Representation></AdaptationSet></Period></MPD>";
    // Each text has one reason to be refused. LivePlaylist lacks its end line.
    // KeyFormatOfADrmSystem uses the ordinary AES-128 method, so the key format alone must decide.
    // 100,001 pieces are one over the limit. TooLarge has 16 MiB of filling, and its first line
    // and line break take it over. MasterNamingItself has itself as its only variant.
    return {
        { "LivePlaylist", "/r/live.m3u8",
            "#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4,\na.ts\n#EXTINF:4,\nb.ts\n",
            "Live streams are not supported" },
        { "SampleAes", "/r/drm.m3u8",
            "#EXTM3U\n#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"skd://"
            "key\",KEYFORMAT=\"com.apple.streamingkeydelivery\"\n#EXTINF:4,\n"
            "a.ts\n#EXT-X-ENDLIST\n",
            "This video is protected (DRM) and cannot be downloaded" },
        { "KeyFormatOfADrmSystem", "/r/drm2.m3u8",
            "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"k\",KEYFORMAT=\"urn:uuid:edef8ba9-79d6-4ace-a3c8-"
            "27dcd51d21ed\"\n"
            "#EXTINF:4,\na.ts\n#EXT-X-ENDLIST\n",
            "This video is protected (DRM) and cannot be downloaded" },
        { "DynamicManifest", "/r/live.mpd",
            "<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" "
            "type=\"dynamic\"><Period/></MPD>",
            "Live streams are not supported" },
        { "ContentProtection", "/r/drm.mpd",
            mpd + "<ContentProtection schemeIdUri=\"urn:mpeg:dash:mp4protection:2011\" value=\"cenc\"/>"
                + mpdEnd,
            "This video is protected (DRM) and cannot be downloaded" },
        { "MasterNamingItself", "/r/loop.m3u8", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1000\nloop.m3u8\n",
            "The stream's playlists refer to each other in a loop" },
        { "TooManyPieces", "/r/many.m3u8", manyPieces(100001), "The stream names more than 100,000 pieces" },
        { "TooLarge", "/r/large.m3u8", "#EXTM3U\n" + std::string(16 * 1024 * 1024, '#') + "\n",
            "The stream's playlist is larger than 16 MiB" },
        { "PieceOnAnotherProtocol", "/r/file.m3u8",
            "#EXTM3U\n#EXTINF:4,\nfile:///etc/passwd\n#EXT-X-ENDLIST\n",
            "The stream names an address that is not http or https" },
    };
}

// Runs the one test below for each entry of refusals(), on the same fixture as the downloads.
class Refused : public StreamDownloadTest, public ::testing::WithParamInterface<Refusal> { };

TEST_P(Refused, WithItsReasonAndNothingWritten)
{
    // The type is the same neutral one for all, so it says nothing about whether a text is a
    // playlist, a master or a manifest.
    server.route("GET", GetParam().target, ScriptedResponse::ok(GetParam().text, "application/octet-stream"));
    address = server.url(GetParam().target);
    const StreamDownload::Result result = run(request());
    EXPECT_EQ(result.end, StreamDownload::Result::End::Failed);
    EXPECT_EQ(result.failure, GetParam().reason);
    // Empty means no target file and no folder for pieces either: a refusal has to come before
    // anything is created on disk.
    EXPECT_TRUE(folderEntries(dir.path()).empty());
    // Nothing but the playlist was asked for.
    EXPECT_EQ(server.requests().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Streams, Refused, ::testing::ValuesIn(refusals()),
    [](const ::testing::TestParamInfo<Refusal>& refusal) { return std::string(refusal.param.name); });

} // namespace
