// A transfer that real networks interrupt: what may pass is asked again after
// a wait, and what was received is kept in a part file beside the target and
// continued with a range, never spliced with another version of the file.

#include "tests/support/LoopbackServer.h"
#include "tests/support/PatternBytes.h"
#include "tests/support/TestFiles.h"
#include "tests/transfer/DownloadEvents.h"
#include "transfer/Download.h"
#include "transfer/files/PartFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <chrono>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

std::string versionOf(std::size_t size, char seed)
{
    return patternBytes(size, static_cast<std::size_t>(seed));
}

// Leaves everything but the body at its defaults; later tests count on ranges being served and on
// the ETag "v1".
ServedFile served(std::string body)
{
    ServedFile file;
    file.body = std::move(body);
    return file;
}

// The number of delays is the number of retries: five here, hence "of 5" in the messages and at
// most six requests in a run.
RetryPolicy quickRetries(std::chrono::milliseconds wait = 10ms)
{
    RetryPolicy policy;
    policy.delays = std::vector<std::chrono::milliseconds>(5, wait);
    return policy;
}

class RetryAndContinueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        download.setTimeouts(2s, 10s);
        download.setRetryPolicy(quickRetries());
        // One connection: the cuts below fall where the test says.
        download.setConnectionLimit(1);
        QObject::connect(&download, &Download::DownloadRetrying, &download,
            [this](qint64 seconds, int retry, int retries) {
                retrying.push_back(std::to_string(retry) + " of " + std::to_string(retries));
                if (onRetrying)
                    onRetrying(seconds, retry);
            });
    }

    std::string path() const { return dir.filePath(QStringLiteral("video.mp4")).toStdString(); }
    // A video's transfer of url: into a part that a later transfer for its item continues.
    TransferRequest video(const std::string& url) const
    {
        TransferRequest request = TransferRequest::of(url, path());
        request.keepParts = true;
        request.sourceAddress = "http://videos.example/watch?v=1";
        request.startOver = startOver;
        return request;
    }
    bool fetch(const std::string& target = "/v")
    {
        return download.StartDownload(video(server.url(target))).completed();
    }
    // Stops the transfer once it has received at least bytes.
    void cancelAt(qint64 bytes)
    {
        events.onProgress = [this, bytes](qint64) {
            if (download.bytesReceived() >= bytes)
                download.CancelDownload();
        };
    }
    // Up to limit connections, joining as soon as the transfer has begun.
    void joinQuickly(int limit)
    {
        ConnectionTuning tuning;
        tuning.firstLook = 20ms;
        tuning.worthAdding = 0ms;
        tuning.measureFor = 20ms;
        tuning.minPiece = 32 * 1024;
        download.setConnectionTuning(tuning);
        download.setConnectionLimit(limit);
    }
    std::vector<std::string> entries() const { return folderEntries(dir.path()); }
    std::vector<std::string> ranges() const
    {
        std::vector<std::string> asked;
        for (const RecordedRequest& request : server.requests()) {
            if (request.method == "GET")
                asked.push_back(request.header("Range"));
        }
        return asked;
    }
    bool savedIs(const std::string& expected) const
    {
        const auto saved = readFile(path());
        return saved && *saved == expected;
    }

    LoopbackServer server;
    QTemporaryDir dir;
    Download download;
    DownloadEvents events { download };
    std::vector<std::string> retrying;
    // The next transfers start over, whatever part lies there.
    bool startOver = false;
    std::function<void(qint64, int)> onRetrying;
};

TEST_F(RetryAndContinueTest, ATransferCutThreeTimesEndsWholeWithTheFileSentOnce)
{
    const std::string body = versionOf(1 << 20, 1);
    ServedFile file = served(body);
    file.cutsAt = { body.size() * 3 / 10, body.size() * 6 / 10, body.size() * 9 / 10 };
    server.serveFile("/v", file);

    EXPECT_TRUE(fetch());

    EXPECT_TRUE(savedIs(body));
    // Each attempt moved the part on: each was asked again at once.
    EXPECT_THAT(retrying, ::testing::IsEmpty());
    const auto asked = ranges();
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[0], "");
    for (std::size_t i = 1; i < asked.size(); ++i)
        EXPECT_THAT(asked[i], ::testing::StartsWith("bytes=")) << i;
    // Resumed, not restarted: about the file's bytes in all (what was in flight at a cut aside).
    EXPECT_LE(server.bodyBytesSent(), body.size() * 102 / 100);
    EXPECT_THAT(entries(), ElementsAre("video.mp4"));
    EXPECT_EQ(events.lines().back(), "complete");
}

// A part gets its record once it is worth continuing, 4 MiB or a second into the transfer,
// on one connection and on several; a file that completes before then never has one.
TEST_F(RetryAndContinueTest, APartsRecordIsWrittenOnceThePartIsWorthContinuing)
{
    const std::string body = versionOf(6 << 20, 5);
    ServedFile file = served(body);
    // Some 1.2 s: past 4 MiB before the second is out.
    file.bytesPerSecond = 5 << 20;
    server.serveFile("/v", file);
    const QString record = dir.filePath(QStringLiteral(".video.mp4.part-info"));
    for (const int connections : { 1, 4 }) {
        SCOPED_TRACE(connections);
        joinQuickly(connections);
        bool early = false;
        bool late = false;
        events.onProgress = [&](qint64) {
            if (download.bytesReceived() < (1 << 20))
                early = early || QFileInfo::exists(record);
            else if (download.bytesReceived() > (5 << 20))
                late = late || QFileInfo::exists(record);
        };
        download.RequestInformation();
        EXPECT_TRUE(fetch());
        EXPECT_FALSE(early) << "a record before the part is worth one";
        EXPECT_TRUE(late) << "no record once the part is worth one";
        EXPECT_TRUE(savedIs(body));
        EXPECT_THAT(entries(), ElementsAre("video.mp4"));
    }
}

// A part begun anew writes its record only once it is worth one: until then the record of
// the part it replaces must not stand beside its bytes, or a kill would leave the old
// version's ranges and validator over the new version's bytes.
TEST_F(RetryAndContinueTest, APartBegunAnewLeavesNoRecordOfTheOldPartMeanwhile)
{
    const QString record = dir.filePath(QStringLiteral(".video.mp4.part-info"));
    for (const int connections : { 1, 4 }) {
        SCOPED_TRACE(connections);
        joinQuickly(connections);
        ServedFile first = served(versionOf(6 << 20, 6));
        first.bytesPerSecond = 20 << 20;
        server.serveFile("/v", first);
        download.RequestInformation();
        cancelAt(5 << 20);
        EXPECT_FALSE(fetch());
        ASSERT_TRUE(QFileInfo::exists(record));

        ServedFile second = served(versionOf(6 << 20, 7));
        second.etag = "\"v2\"";
        second.bytesPerSecond = 5 << 20;
        server.serveFile("/v", second);
        bool oldRecordStood = false;
        events.onProgress = [&](qint64) {
            if (download.bytesReceived() < (1 << 20))
                oldRecordStood = oldRecordStood || QFileInfo::exists(record);
        };
        download.RequestInformation();
        EXPECT_TRUE(fetch());
        EXPECT_FALSE(oldRecordStood);
        EXPECT_TRUE(savedIs(second.body));
        EXPECT_THAT(entries(), ElementsAre("video.mp4"));
        QFile::remove(QString::fromStdString(path()));
    }
}

TEST_F(RetryAndContinueTest, WithoutRangesACutTransferStartsOverAndEndsWhole)
{
    const std::string body = versionOf(300000, 2);
    ServedFile file = served(body);
    // Without range support the first 150000 bytes cannot be continued, so both requests ask for
    // the whole file.
    file.ranges = false;
    file.cutsAt = { body.size() / 2 };
    server.serveFile("/v", file);

    EXPECT_TRUE(fetch());

    EXPECT_TRUE(savedIs(body));
    EXPECT_EQ(ranges(), (std::vector<std::string> { "", "" }));
    EXPECT_THAT(entries(), ElementsAre("video.mp4"));
}

// The If-Range of the continued request names the version the part began with; the
// server sends the new version whole, and nothing of the old one stays.
TEST_F(RetryAndContinueTest, AFileThatChangedAfterACutIsTakenWholeFromItsNewVersion)
{
    const std::string first = versionOf(200000, 3);
    const std::string second = versionOf(150000, 4);
    ServedFile file = served(first);
    file.cutsAt = { 120000 };
    server.serveFile("/v", file);
    // The new version comes while the first answer, which is cut, is on its way.
    bool changed = false;
    events.onProgress = [&](qint64) {
        if (changed || download.bytesReceived() < 100000)
            return;
        changed = true;
        ServedFile next = served(second);
        next.etag = "\"v2\"";
        next.lastModified = "Wed, 02 Feb 2022 10:00:00 GMT";
        server.serveFile("/v", next);
    };

    EXPECT_TRUE(fetch());

    EXPECT_TRUE(savedIs(second));
    EXPECT_EQ(server.requests().back().header("If-Range"), "\"v1\"");
    EXPECT_THAT(entries(), ElementsAre("video.mp4"));
}

TEST_F(RetryAndContinueTest, ACancelledTransferKeepsItsPartAndTheNextOneContinuesIt)
{
    const std::string body = versionOf(1 << 20, 5);
    server.serveFile("/v", served(body));
    cancelAt(400000);

    EXPECT_FALSE(fetch());
    EXPECT_EQ(events.lines().back().substr(0, 10), "cancelled ");
    const auto kept = partfile::partSize(path());
    ASSERT_TRUE(kept);
    EXPECT_GE(*kept, 400000);
    EXPECT_FALSE(readFile(path())) << "the target stays untouched until the transfer completes";

    // Another component, as a later run or process would have.
    Download next;
    next.setConnectionLimit(1);
    EXPECT_TRUE(next.StartDownload(video(server.url("/v"))).completed());

    EXPECT_TRUE(savedIs(body));
    // Only the rest was asked for.
    EXPECT_EQ(ranges().back(), "bytes=" + std::to_string(*kept) + "-");
    EXPECT_THAT(entries(), ElementsAre("video.mp4"));
}

// A part is continued only when it is surely the start of this item's file.
TEST_F(RetryAndContinueTest, APartThatIsNotThisItemsIsNotContinued)
{
    const std::string body = versionOf(100000, 6);
    const std::string outside = dir.filePath(QStringLiteral("outside")).toStdString();
    struct Case {
        const char* name;
        std::function<void()> prepare;
    } cases[] = {
        { "a record of another address",
            [&] {
                PartRecord record { "http://videos.example/watch?v=2", server.url("/v"), "\"v1\"", 100000,
                    true, {} };
                ASSERT_TRUE(record.writeFor(path()));
                ASSERT_TRUE(writeFile(partfile::partPathFor(path()), "GARBAGE"));
            } },
        { "a record cut short",
            [&] {
                ASSERT_TRUE(
                    writeFile(partfile::recordPathFor(path()), "tarvik-part 1\naddress http://videos"));
                ASSERT_TRUE(writeFile(partfile::partPathFor(path()), "GARBAGE"));
            } },
        { "a part without a record",
            [&] { ASSERT_TRUE(writeFile(partfile::partPathFor(path()), "GARBAGE")); } },
        { "a record of another video address with the same validator",
            [&] {
                PartRecord record { "http://videos.example/watch?v=1", server.url("/a/v"), "\"v1\"", 100000,
                    true, { { 0, 7 } } };
                ASSERT_TRUE(record.writeFor(path()));
                ASSERT_TRUE(writeFile(partfile::partPathFor(path()), "GARBAGE"));
            } },
        { "a part with a second name",
            [&] {
                PartRecord record { "http://videos.example/watch?v=1", server.url("/v"), "\"v1\"", 100000,
                    true, { { 0, 7 } } };
                ASSERT_TRUE(record.writeFor(path()));
                QFile::remove(QString::fromStdString(outside));
                ASSERT_TRUE(writeFile(outside, "GARBAGE"));
                ASSERT_EQ(::link(outside.c_str(), partfile::partPathFor(path()).c_str()), 0);
            } },
        { "a part that is a link",
            [&] {
                PartRecord record { "http://videos.example/watch?v=1", server.url("/v"), "\"v1\"", 100000,
                    true, {} };
                ASSERT_TRUE(record.writeFor(path()));
                ASSERT_TRUE(writeFile(outside, "GARBAGE"));
                ASSERT_TRUE(QFile::link(
                    QString::fromStdString(outside), QString::fromStdString(partfile::partPathFor(path()))));
            } },
    };
    server.serveFile("/v", served(body));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(QString::fromStdString(path()));
        c.prepare();

        EXPECT_TRUE(fetch());

        EXPECT_TRUE(savedIs(body));
        EXPECT_EQ(ranges().back(), "");
        partfile::removeFor(path());
        QFile::remove(QString::fromStdString(partfile::partPathFor(path())));
    }
    EXPECT_EQ(readFile(outside), "GARBAGE") << "a link at the part's name is never written through";
    EXPECT_TRUE(QFile::exists(QString::fromStdString(outside)));
}

// A range answer continues the part only when it is the rest of the very version the part
// holds: the bytes asked for, of the same total, with the part's own validator (its strong
// ETag, or the Last-Modified of a part kept by it). Anything else starts over, whole.
TEST_F(RetryAndContinueTest, ARangeThatDoesNotFitThePartStartsOver)
{
    const std::string body = versionOf(100000, 7);
    const std::string rest = body.substr(40000);
    const std::string modified = "Last-Modified: Tue, 01 Feb 2022 10:00:00 GMT";
    struct Case {
        const char* name;
        std::string validator;
        ScriptedResponse answer;
    } cases[] = {
        { "a range from elsewhere", "\"v1\"",
            ScriptedResponse::status("HTTP/1.1 206 Partial Content", body.substr(10),
                { "Content-Range: bytes 10-99999/100000", "ETag: \"v1\"" }) },
        { "another total length", "\"v1\"",
            ScriptedResponse::status("HTTP/1.1 206 Partial Content", rest,
                { "Content-Range: bytes 40000-99999/120000", "ETag: \"v1\"" }) },
        { "another ETag", "\"v1\"",
            ScriptedResponse::status("HTTP/1.1 206 Partial Content", rest,
                { "Content-Range: bytes 40000-99999/100000", "ETag: \"v9\"" }) },
        { "no ETag for a part kept by one", "\"v1\"",
            ScriptedResponse::status("HTTP/1.1 206 Partial Content", rest,
                { "Content-Range: bytes 40000-99999/100000", modified }) },
        { "a weak ETag for a part kept by a strong one", "\"v1\"",
            ScriptedResponse::status("HTTP/1.1 206 Partial Content", rest,
                { "Content-Range: bytes 40000-99999/100000", "ETag: W/\"v1\"" }) },
        { "a new Last-Modified for a part kept by one", "Tue, 01 Feb 2022 10:00:00 GMT",
            ScriptedResponse::status("HTTP/1.1 206 Partial Content", rest,
                { "Content-Range: bytes 40000-99999/100000",
                    "Last-Modified: Wed, 02 Feb 2022 10:00:00 GMT" }) },
        { "no Last-Modified for a part kept by one", "Tue, 01 Feb 2022 10:00:00 GMT",
            ScriptedResponse::status(
                "HTTP/1.1 206 Partial Content", rest, { "Content-Range: bytes 40000-99999/100000" }) },
        { "not satisfiable", "\"v1\"", ScriptedResponse::status("HTTP/1.1 416 Range Not Satisfiable", "") },
    };
    ScriptedResponse head = ScriptedResponse::ok(body, "video/mp4");
    head.body.clear();
    server.route("HEAD", "/v", head);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PartRecord record { "http://videos.example/watch?v=1", server.url("/v"), c.validator, 100000, true,
            { { 0, 40000 } } };
        ASSERT_TRUE(record.writeFor(path()));
        ASSERT_TRUE(writeFile(partfile::partPathFor(path()), std::string(40000, 'X')));
        server.routeInTurn("GET", "/v", { c.answer, ScriptedResponse::ok(body, "video/mp4") });

        EXPECT_TRUE(fetch());

        EXPECT_TRUE(savedIs(body));
        const auto asked = ranges();
        ASSERT_GE(asked.size(), 2u);
        EXPECT_EQ(asked[asked.size() - 2], "bytes=40000-") << "the part was tried";
        EXPECT_EQ(asked.back(), "") << "the whole file asked for at once";
        EXPECT_THAT(entries(), ElementsAre("video.mp4"));
    }
    // The same answer with the part's own validator does continue it.
    PartRecord record { "http://videos.example/watch?v=1", server.url("/v"), "\"v1\"", 100000, true,
        { { 0, 40000 } } };
    ASSERT_TRUE(record.writeFor(path()));
    ASSERT_TRUE(writeFile(partfile::partPathFor(path()), body.substr(0, 40000)));
    server.route("GET", "/v",
        ScriptedResponse::status("HTTP/1.1 206 Partial Content", rest,
            { "Content-Range: bytes 40000-99999/100000", "ETag: \"v1\"" }));
    EXPECT_TRUE(fetch());
    EXPECT_TRUE(savedIs(body));
}

// Several connections write their pieces at their places; a stop keeps every piece
// written, and the next transfer asks for the rest alone, on several connections again.
TEST_F(RetryAndContinueTest, ASpreadTransferThatIsStoppedKeepsEveryPieceAndTheNextAsksForTheRest)
{
    const std::string body = versionOf(4 << 20, 11);
    ScriptedResponse answer;
    answer.head = "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nAccept-Ranges: bytes\r\nETag: \"s1\"\r\n"
                  "Content-Length: "
        + std::to_string(body.size()) + "\r\n\r\n";
    answer.body = body;
    answer.servesRanges = true;
    answer.bytesPerSecond = 1 << 20;
    server.route("GET", "/v", answer);
    joinQuickly(4);
    download.setUrl(server.url("/v"));
    download.RequestInformation();
    cancelAt(2 << 20);

    EXPECT_FALSE(fetch());

    EXPECT_GT(download.connectionsUsed(), 1);
    const auto record = PartRecord::readFor(path());
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->sequential);
    const std::string kept = readFile(partfile::partPathFor(path())).value_or("");
    qint64 keptBytes = 0;
    for (const ByteRange& range : record->done) {
        keptBytes += range.size();
        EXPECT_TRUE(kept.substr(std::size_t(range.begin), std::size_t(range.size()))
            == body.substr(std::size_t(range.begin), std::size_t(range.size())))
            << "kept " << range.begin << "-" << range.end << " is the file's";
    }
    EXPECT_GE(keptBytes, 2 << 20) << "every piece that was written is kept";
    EXPECT_GT(record->done.size(), 1u) << "pieces apart from each other";

    const std::size_t sentBefore = server.bodyBytesSent();
    const std::size_t askedBefore = server.requests().size();
    events.onProgress = nullptr;
    const std::size_t linesBefore = events.lines().size();
    EXPECT_TRUE(fetch());

    EXPECT_TRUE(savedIs(body));
    EXPECT_LE(double(server.bodyBytesSent()), 1.10 * double(body.size()))
        << "only the missing bytes asked for: " << server.bodyBytesSent() - sentBefore << " for "
        << body.size() - std::size_t(keptBytes);
    const auto requests = server.requests();
    std::set<int> connections;
    for (std::size_t i = askedBefore; i < requests.size(); ++i) {
        if (requests[i].method != "GET")
            continue;
        connections.insert(requests[i].connection);
        EXPECT_NE(requests[i].header("Range"), "") << "a continue asks for ranges only";
        EXPECT_EQ(requests[i].header("If-Range"), "\"s1\"");
    }
    EXPECT_GT(connections.size(), 1u) << "the rest comes on several connections";
    ASSERT_GT(events.lines().size(), linesBefore);
    const std::string firstShown = events.lines()[linesBefore];
    ASSERT_TRUE(firstShown.starts_with("progress ")) << firstShown;
    EXPECT_GE(std::stoll(firstShown.substr(9)), keptBytes * 100 / qint64(body.size()))
        << "the progress starts at what was kept";
    EXPECT_THAT(entries(), ElementsAre("video.mp4"));
}

// A part in pieces is continued in pieces also on one connection: each gap is asked for
// alone, bounded, with If-Range, and what lies between the gaps is never fetched again.
TEST_F(RetryAndContinueTest, APartInPiecesIsContinuedGapByGapOnOneConnection)
{
    const std::string body = versionOf(500000, 5);
    std::string part(400000, '\0');
    part.replace(0, 100000, body.substr(0, 100000));
    part.replace(300000, 100000, body.substr(300000, 100000));
    ASSERT_TRUE(writeFile(partfile::partPathFor(path()), part));
    PartRecord record { "http://videos.example/watch?v=1", server.url("/v"), "\"v1\"", 500000, true,
        { { 0, 100000 }, { 300000, 400000 } }, false };
    ASSERT_TRUE(record.writeFor(path()));
    server.serveFile("/v", served(body));

    EXPECT_TRUE(fetch());

    EXPECT_TRUE(savedIs(body));
    std::vector<std::string> asked;
    for (const RecordedRequest& request : server.requests()) {
        if (request.method == "GET") {
            asked.push_back(request.header("Range"));
            EXPECT_EQ(request.header("If-Range"), "\"v1\"");
        }
    }
    EXPECT_THAT(asked, ElementsAre("bytes=100000-299999", "bytes=400000-499999"));
    EXPECT_EQ(server.bodyBytesSent(), 300000u);
    EXPECT_THAT(entries(), ElementsAre("video.mp4"));
}

// A continued transfer on several connections whose every answer is cut goes on with ranges,
// attempt after attempt, and keeps what it has: a cut of every range is no reason to start over.
TEST_F(RetryAndContinueTest, AContinueInPiecesThatIsCutAgainAndAgainKeepsItsPart)
{
    const std::string body = versionOf(2 << 20, 9);
    std::string part(1 << 20, '\0');
    part.replace(0, 300000, body.substr(0, 300000));
    part.replace(600000, 300000, body.substr(600000, 300000));
    ASSERT_TRUE(writeFile(partfile::partPathFor(path()), part));
    PartRecord record { "http://videos.example/watch?v=1", server.url("/v"), "\"v1\"", qint64(body.size()),
        true, { { 0, 300000 }, { 600000, 900000 } }, false };
    ASSERT_TRUE(record.writeFor(path()));
    ServedFile file = served(body);
    // Each answer cut before any piece is whole.
    file.cutEachAnswerAfter = 60000;
    file.bytesPerSecond = 256 << 10;
    server.serveFile("/v", file);
    joinQuickly(4);
    download.setRetryPolicy(quickRetries(1ms));

    EXPECT_TRUE(fetch()) << download.failureDetail();

    EXPECT_TRUE(savedIs(body));
    EXPECT_GT(download.connectionsUsed(), 1);
    for (const RecordedRequest& request : server.requests()) {
        if (request.method == "GET") {
            EXPECT_NE(request.header("Range"), "") << "never started over";
        }
    }
}

TEST_F(RetryAndContinueTest, ServiceUnavailableTwiceWithRetryAfterWaitsThenCompletes)
{
    // The policy alone would wait 10 ms; the server's one second replaces it, so two refusals take
    // at least two seconds.
    const ScriptedResponse busy
        = ScriptedResponse::status("HTTP/1.1 503 Service Unavailable", "busy", { "Retry-After: 1" });
    server.routeInTurn("GET", "/v", { busy, busy, ScriptedResponse::ok("the video", "video/mp4") });
    std::vector<qint64> countdown;
    onRetrying = [&](qint64 seconds, int) { countdown.push_back(seconds); };

    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(fetch());

    EXPECT_GE(std::chrono::steady_clock::now() - started, 2s) << "Retry-After is honoured";
    EXPECT_TRUE(savedIs("the video"));
    // The hook receives the wait in seconds, once for each refusal.
    EXPECT_EQ(countdown, (std::vector<qint64> { 1, 1 }));
    EXPECT_EQ(server.requestCount("GET"), 3u);
    // The status is that of the last answer, with no trace of the two refusals.
    EXPECT_EQ(download.statusCode(), 200);
}

// What may pass is asked again; what will not is asked once.
TEST_F(RetryAndContinueTest, OnlyAnswersThatMayPassAreAskedAgain)
{
    struct Case {
        const char* statusLine;
        std::size_t asked;
    } cases[] = {
        { "HTTP/1.1 404 Not Found", 1 },
        { "HTTP/1.1 403 Forbidden", 1 },
        { "HTTP/1.1 410 Gone", 1 },
        { "HTTP/1.1 408 Request Timeout", 6 },
        { "HTTP/1.1 429 Too Many Requests", 6 },
        { "HTTP/1.1 500 Internal Server Error", 6 },
        { "HTTP/1.1 502 Bad Gateway", 6 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statusLine);
        LoopbackServer fresh;
        fresh.route("GET", "/v", ScriptedResponse::status(c.statusLine, "no"));
        // The last answer is delivered as any is: the owner judges its status.
        EXPECT_TRUE(download.StartDownload(video(fresh.url("/v"))).completed());
        EXPECT_EQ(fresh.requestCount("GET"), c.asked);
        EXPECT_EQ(download.statusCode(), std::stol(std::string(c.statusLine).substr(9, 3)));
    }
}

TEST_F(RetryAndContinueTest, AServerThatAlwaysCutsEndsInErrorKeepingTheOldFileAndNoPart)
{
    ASSERT_TRUE(writeFile(path(), "the old video"));
    ServedFile file = served(versionOf(100000, 8));
    // Without ranges each attempt starts over and is cut again: none moves the file on.
    file.ranges = false;
    file.cutEachAnswerAfter = 1000;
    server.serveFile("/v", file);

    EXPECT_FALSE(fetch());

    EXPECT_EQ(events.lines().back(), "error Could not read URL");
    EXPECT_EQ(retrying.size(), 5u);
    EXPECT_EQ(server.requestCount("GET"), 6u);
    EXPECT_TRUE(savedIs("the old video"));
    EXPECT_THAT(entries(), ElementsAre("video.mp4"));
}

TEST_F(RetryAndContinueTest, ACancelDuringTheWaitEndsItAtOnceAndKeepsThePart)
{
    download.setRetryPolicy(quickRetries(30s));
    ServedFile file = served(versionOf(100000, 9));
    file.brokenAt = 50000;
    server.serveFile("/v", file);
    onRetrying = [&](qint64, int) { download.CancelDownload(); };

    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(fetch());

    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    EXPECT_EQ(events.lines().back().substr(0, 10), "cancelled ");
    EXPECT_EQ(partfile::partSize(path()), 50000);
}

// The owner's item changed while the transfer waited: it fails with the last reason.
TEST_F(RetryAndContinueTest, AnAbandonedWaitFailsWithTheLastReasonAndKeepsNoPart)
{
    download.setRetryPolicy(quickRetries(30s));
    ServedFile file = served(versionOf(100000, 10));
    // No ranges: nothing that a later transfer could continue.
    file.ranges = false;
    file.brokenAt = 50000;
    server.serveFile("/v", file);
    onRetrying = [&](qint64, int) { download.abandonRetry(); };

    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(fetch());

    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    EXPECT_EQ(events.lines().back(), "error Could not read URL");
    EXPECT_EQ(download.failureDetail(), "the connection ended before the whole answer had arrived");
    EXPECT_THAT(entries(), ::testing::IsEmpty());
}

TEST_F(RetryAndContinueTest, AnAttemptThatMovedThePartOnIsAskedAgainAtOnceAndTheTriesCountAgain)
{
    const std::string body = versionOf(100000, 11);
    struct Case {
        const char* name;
        std::optional<std::size_t> cutEachAnswerAfter;
        std::vector<std::size_t> cutsAt;
    } cases[] = {
        // Fifty cuts, ten times the tries there are: each attempt gets 2000 bytes further.
        { "every answer cut after 2000 bytes", 2000, {} },
        { "a cut now and then", std::nullopt, { 10000, 10001, 30000, 60000, 60500, 70000, 99999 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(QString::fromStdString(path()));
        retrying.clear();
        ServedFile file = served(body);
        file.cutEachAnswerAfter = c.cutEachAnswerAfter;
        file.cutsAt = c.cutsAt;
        server.serveFile("/v", file);
        const std::size_t before = server.requestCount("GET");

        EXPECT_TRUE(fetch()) << download.failureDetail();

        EXPECT_TRUE(savedIs(body));
        EXPECT_THAT(retrying, ::testing::IsEmpty()) << "no attempt waited";
        const std::size_t asked = server.requestCount("GET") - before;
        EXPECT_EQ(asked, c.cutEachAnswerAfter ? 50u : c.cutsAt.size() + 1);
        EXPECT_THAT(entries(), ElementsAre("video.mp4"));
    }
}

// A link that dies at one place: the attempts that get no further wait, and end the item;
// the part it holds stays. A later transfer continues it once the link is whole again, or
// starts over where the owner says so (the parameter).
class AFailedItemsPart : public RetryAndContinueTest, public ::testing::WithParamInterface<bool> { };

TEST_P(AFailedItemsPart, IsKeptForALaterTransferThatContinuesItUnlessToldToStartOver)
{
    const std::string body = versionOf(100000, 12);
    ServedFile broken = served(body);
    broken.brokenAt = 60000;
    server.serveFile("/v", broken);

    EXPECT_FALSE(fetch());

    EXPECT_EQ(events.lines().back(), "error Could not read URL");
    // The first attempt moved the part on and was asked again at once; the six after it did not.
    EXPECT_EQ(retrying, (std::vector<std::string> { "1 of 5", "2 of 5", "3 of 5", "4 of 5", "5 of 5" }));
    EXPECT_EQ(server.requestCount("GET"), 7u);
    ASSERT_EQ(partfile::partSize(path()), 60000);
    EXPECT_FALSE(readFile(path()));

    server.serveFile("/v", served(body));
    // Another component, which knows of the part only from its record.
    Download next;
    next.setConnectionLimit(1);
    startOver = GetParam();
    EXPECT_TRUE(next.StartDownload(video(server.url("/v"))).completed());

    EXPECT_TRUE(savedIs(body));
    EXPECT_EQ(ranges().back(), startOver ? "" : "bytes=60000-");
    EXPECT_THAT(entries(), ElementsAre("video.mp4"));
}

INSTANTIATE_TEST_SUITE_P(NextTransfer, AFailedItemsPart, ::testing::Bool(),
    [](const ::testing::TestParamInfo<bool>& param) { return param.param ? "StartsOver" : "Continues"; });

TEST_F(RetryAndContinueTest, TheInformationRequestIsAskedAgainWhenTheServerIsBusy)
{
    ScriptedResponse busy = ScriptedResponse::status("HTTP/1.1 503 Service Unavailable");
    // An answer to HEAD has no body, so whatever the helper put there is cleared.
    busy.body.clear();
    ScriptedResponse ready;
    ready.head = "HTTP/1.1 200 OK\r\nContent-Length: 4321\r\nAccept-Ranges: bytes\r\n\r\n";
    server.routeInTurn("HEAD", "/v", { busy, ready });
    download.setUrl(server.url("/v"));

    download.RequestInformation();

    EXPECT_EQ(server.requestCount("HEAD"), 2u);
    EXPECT_EQ(download.FileSize(), 4321.0f);
    // The retry is announced by the same signal as for a transfer and counted against the same
    // five.
    EXPECT_EQ(retrying, (std::vector<std::string> { "1 of 5" }));
}

// The file that a completed transfer replaces goes to the home trash, unless there is
// none to be had; the transfer completes either way.
TEST_F(RetryAndContinueTest, AReplacedFileGoesToTheTrashWhereThereIsOne)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray realHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    const auto restore = qScopeGuard([&] { qputenv("HOME", realHome); });
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/Trash";
    ASSERT_TRUE(trash.startsWith(home.path()));
    server.serveFile("/v", served("the new video"));
    struct Case {
        const char* name;
        bool trashOn;
        std::function<void()> prepare;
        bool trashed;
    } cases[] = {
        { "a trash is made where there is none", true, [] {}, true },
        { "the trash's record folder is a file", true,
            [&] {
                QDir(trash).removeRecursively();
                ASSERT_TRUE(QDir().mkpath(trash + u"/files"));
                ASSERT_TRUE(writeFile(trash + u"/info", "not a folder"));
            },
            false },
        { "the trash is not asked for", false, [&] { QDir(trash).removeRecursively(); }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        ASSERT_TRUE(writeFile(path(), "the old video"));
        download.setTrashReplaced(c.trashOn);

        EXPECT_TRUE(fetch());

        EXPECT_TRUE(savedIs("the new video"));
        EXPECT_EQ(
            readFile(trash + u"/files/video.mp4") == std::optional<std::string>("the old video"), c.trashed);
        EXPECT_EQ(QFile::exists(trash + u"/info/video.mp4.trashinfo"), c.trashed);
    }
}

} // namespace
