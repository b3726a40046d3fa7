// A transfer over several connections to one file, against servers that limit
// each connection, refuse a second one or ignore ranges.

#include "tests/support/LoopbackServer.h"
#include "tests/support/PatternBytes.h"
#include "tests/support/TestFiles.h"
#include "tests/transfer/DownloadEvents.h"
#include "transfer/Download.h"

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <set>

using namespace std::chrono_literals;

namespace {

// Bytes that differ from their neighbours, so that a piece in the wrong place shows.
std::string bodyOf(std::size_t size)
{
    return patternBytes(size);
}

ScriptedResponse fileAnswer(const std::string& body)
{
    ScriptedResponse response;
    response.head = "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nAccept-Ranges: bytes\r\nETag: "
                    "\"f1\"\r\nContent-Length: "
        + std::to_string(body.size()) + "\r\n\r\n";
    response.body = body;
    return response;
}

// Waits short enough that a transfer of a few megabytes gets its connections.
ConnectionTuning quickTuning()
{
    // Fields not set here, such as limit, keep their defaults.
    ConnectionTuning tuning;
    tuning.firstLook = 50ms;
    tuning.worthAdding = 0ms;
    tuning.measureFor = 100ms;
    tuning.minPiece = 32 * 1024;
    return tuning;
}

// Each test gets a fresh server, folder and Download, but the table tests reuse them for all their
// rows. Recorded requests and events therefore pile up across rows, and each row overwrites the
// same local file.
class SpreadTransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        download.setConnectionTuning(quickTuning());
    }

    std::string localPath() const { return dir.filePath(QStringLiteral("video.mp4")).toStdString(); }

    // Asks about the file, then fetches it, as the queue runner does.
    bool fetch(const std::string& target)
    {
        // The URL has to be set before the information request that uses it. That request's own
        // result is not looked at; only the outcome of StartDownload is returned.
        download.setUrl(server.url(target));
        download.RequestInformation();
        download.setLocalFile(localPath());
        return download.StartDownload();
    }

    // A transfer that stays on one connection sends a plain GET, so a GET with a Range header
    // marks an attempt to add another.
    std::vector<RecordedRequest> ranged() const
    {
        std::vector<RecordedRequest> found;
        for (const RecordedRequest& request : server.requests()) {
            if (request.method == "GET" && !request.header("Range").empty())
                found.push_back(request);
        }
        return found;
    }

    // A set, because several requests can arrive over one connection and must count once.
    std::set<int> connectionsOf(std::string_view method) const
    {
        std::set<int> numbers;
        for (const RecordedRequest& request : server.requests()) {
            if (request.method == method)
                numbers.insert(request.connection);
        }
        return numbers;
    }

    // What the folder holds, hidden files included.
    QStringList entries() const
    {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Members are destroyed in reverse order, so events goes before the download it is bound to,
    // and the download before the server and folder it uses. Keep download declared ahead of
    // events.
    LoopbackServer server;
    QTemporaryDir dir;
    Download download;
    DownloadEvents events { download };
};

} // namespace

TEST_F(SpreadTransferTest, ConnectionsJoinWhereEachIsLimitedAndThePiecesAssembleExactly)
{
    // The extra 17 bytes keep the size from dividing evenly into pieces. At 2,000,000 bytes a
    // second one connection would need about 1.6 s, ample time for others to join after the 50 ms
    // first look.
    const std::string body = bodyOf(3 * 1024 * 1024 + 17);
    ScriptedResponse answer = fileAnswer(body);
    answer.servesRanges = true;
    answer.bytesPerSecond = 2'000'000;
    server.route("GET", "/video", answer);

    EXPECT_TRUE(fetch("/video"));

    EXPECT_EQ(readFile(localPath()), body);
    EXPECT_GE(download.connectionsUsed(), 4);
    EXPECT_LE(download.connectionsUsed(), 8);
    EXPECT_GE(connectionsOf("GET").size(), 4u);
    EXPECT_EQ(download.bytesReceived(), qint64(body.size())) << "each byte fetched once";
    const auto values = events.progress();
    ASSERT_FALSE(values.empty());
    EXPECT_TRUE(std::ranges::is_sorted(values)) << "one percentage for the whole file";
    EXPECT_EQ(values.back(), 100);
    EXPECT_EQ(events.lines().back(), "complete");
    EXPECT_EQ(entries(), QStringList { QStringLiteral("video.mp4") }) << "no part left behind";
}

// A refused range, or one whose answer lacks the bytes it names (an empty body, a few bytes
// of it), gets no further connection: the rest goes to the one that works, and the server
// sees a request or two rather than a storm.
TEST_F(SpreadTransferTest, AServerThatWillNotGiveARangeGetsNoFurtherConnection)
{
    struct Case {
        const char* name;
        bool servesRanges;
        std::string rangeRefusal;
        std::optional<std::size_t> rangeBodyBytes;
        std::optional<std::size_t> rangeResetAfter;
        std::size_t mostAsked;
        // How long the server takes to answer a range: the connection that works reaches
        // the end of its piece long before that.
        std::chrono::milliseconds rangeDelay = 0ms;
    } cases[] = {
        { "503 to a second connection", true, "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n",
            {}, {}, 1 },
        { "429 to a second connection", true,
            "HTTP/1.1 429 Too Many Requests\r\nRetry-After: 5\r\nContent-Length: 0\r\n\r\n", {}, {}, 1 },
        { "the whole file in answer to a range", false, "", {}, {}, 1 },
        { "a range that starts elsewhere", true,
            "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-9/1048576\r\nContent-Length: 10\r\n\r\n",
            {}, {}, 1 },
        { "Content-Length: 0 on every range", true, "", 0, {}, 1 },
        { "a few bytes of every range, the length saying so", true, "", 1000, {}, 1 },
        { "every range reset after a few bytes", true, "", {}, 1000, 3 },
        { "503 to a second connection, late", true,
            "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n", {}, {}, 1, 300ms },
        { "a range that does not fit, late", true, "", 1000, {}, 1, 300ms },
    };
    const std::string body = bodyOf(1024 * 1024);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = "/video-" + std::to_string(&c - cases);
        ScriptedResponse answer = fileAnswer(body);
        answer.servesRanges = c.servesRanges;
        answer.rangeRefusal = c.rangeRefusal;
        answer.rangeBodyBytes = c.rangeBodyBytes;
        answer.rangeResetAfterBodyBytes = c.rangeResetAfter;
        answer.rangeDelay = c.rangeDelay;
        answer.bytesPerSecond = 2'000'000;
        server.route("GET", target, answer);

        EXPECT_TRUE(fetch(target));

        EXPECT_EQ(readFile(localPath()), body);
        EXPECT_EQ(events.lines().back(), "complete");
        std::size_t asked = 0;
        for (const RecordedRequest& request : ranged())
            asked += request.target == target ? 1 : 0;
        EXPECT_GE(asked, 1u);
        EXPECT_LE(asked, c.mostAsked) << "one refusal is enough";
    }
}

TEST_F(SpreadTransferTest, AFileSoonDoneOrAServerWithoutRangesGetsOneConnection)
{
    struct Case {
        const char* name;
        std::string acceptRanges;
        std::size_t perConnection;
        int limit;
    } cases[] = {
        { "fast and small", "Accept-Ranges: bytes\r\n", 0, 8 },
        { "ranges not offered", "", 2'000'000, 8 },
        { "ranges offered as none", "Accept-Ranges: none\r\n", 2'000'000, 8 },
        { "one connection asked for", "Accept-Ranges: bytes\r\n", 2'000'000, 1 },
    };
    // At 2,000,000 bytes a second this takes about 0.3 s, well past the 50 ms first look, so in
    // the slowed rows it is the header or the limit that must prevent a second connection.
    const std::string body = bodyOf(600 * 1024);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedResponse answer;
        answer.head = "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\n" + c.acceptRanges
            + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
        answer.body = body;
        // The server would honour ranges in every row, so the decision has to come from the
        // advertised header, the speed or the limit.
        answer.servesRanges = true;
        answer.bytesPerSecond = c.perConnection;
        const std::string target = "/one-" + std::to_string(&c - cases);
        server.route("GET", target, answer);
        ConnectionTuning tuning = quickTuning();
        tuning.limit = c.limit;
        // The quick waits could add a connection even to a short transfer, so the fast row runs
        // with the default tuning. This replaces the whole object, including the limit set just
        // above.
        if (c.perConnection == 0)
            tuning = ConnectionTuning {};
        download.setConnectionTuning(tuning);

        EXPECT_TRUE(fetch(target));

        EXPECT_EQ(readFile(localPath()), body);
        EXPECT_EQ(download.connectionsUsed(), 1);
    }
    // Checked once after the loop, since the server's record covers all the rows.
    EXPECT_TRUE(ranged().empty());
}

TEST_F(SpreadTransferTest, ALinkThatOneConnectionFillsKeepsNoMoreThanTheOneTried)
{
    const std::string body = bodyOf(6 * 1024 * 1024);
    ScriptedResponse answer = fileAnswer(body);
    answer.servesRanges = true;
    // One budget shared by all connections: a second one only divides the same 4,000,000 bytes a
    // second. The 6 MiB body then lasts about 1.6 s, leaving room for the 400 ms look and the 400
    // ms measurement.
    answer.sharedRate = std::make_shared<SharedRate>(4'000'000);
    server.route("GET", "/video", answer);
    ConnectionTuning tuning = quickTuning();
    tuning.firstLook = 400ms;
    tuning.measureFor = 400ms;
    download.setConnectionTuning(tuning);

    EXPECT_TRUE(fetch("/video"));

    EXPECT_EQ(readFile(localPath()), body);
    EXPECT_LE(download.connectionsUsed(), 2) << "the second showed no gain";
}

TEST_F(SpreadTransferTest, ACancelStopsEveryConnectionAndLeavesNoFile)
{
    const std::string body = bodyOf(4 * 1024 * 1024);
    ScriptedResponse answer = fileAnswer(body);
    answer.servesRanges = true;
    answer.bytesPerSecond = 2'000'000;
    server.route("GET", "/video", answer);
    // Set before fetch, which returns only when the transfer has ended. Waiting for 25 percent
    // gives a second connection time to join, so that the cancel has more than one to stop; the
    // count below confirms it.
    events.onProgress = [&](qint64 percent) {
        if (percent >= 25)
            download.CancelDownload();
    };

    EXPECT_FALSE(fetch("/video"));

    ASSERT_FALSE(events.lines().empty());
    EXPECT_TRUE(events.lines().back().starts_with("cancelled ")) << events.lines().back();
    EXPECT_GE(download.connectionsUsed(), 2);
    EXPECT_TRUE(entries().isEmpty());
}

TEST_F(SpreadTransferTest, AnErrorPageInsteadOfTheFileIsTakenAsOneStream)
{
    ScriptedResponse missing = ScriptedResponse::status("HTTP/1.1 404 Not Found", "gone\n");
    server.route("GET", "/video", missing);
    // The HEAD announced a length; its own answer has no body.
    ScriptedResponse head = fileAnswer(bodyOf(5000));
    // Clearing the body after fileAnswer leaves Content-Length at 5000, while the GET delivers
    // only the 5 bytes of "gone\n".
    head.body.clear();
    server.route("HEAD", "/video", head);

    // True means that the answer was received in full, not that the server had the file; a caller
    // has to look at statusCode to tell an error page from the video.
    EXPECT_TRUE(fetch("/video"));

    EXPECT_EQ(download.statusCode(), 404);
    EXPECT_EQ(readFile(localPath()), "gone\n");
    EXPECT_TRUE(ranged().empty());
}

// Ranges that break every time (each reset after 300,000 bytes) while the whole file comes:
// the transfer goes on over one connection, and the item does not fail for it.
TEST_F(SpreadTransferTest, RangesThatKeepFailingGiveWayToOneConnection)
{
    // Pieces of about 12 MiB / 16: each range breaks before its end.
    const std::string body = bodyOf(12 * 1024 * 1024);
    ScriptedResponse answer = fileAnswer(body);
    answer.servesRanges = true;
    answer.rangeResetAfterBodyBytes = 300'000;
    answer.bytesPerSecond = 4'000'000;
    server.route("GET", "/video", answer);

    EXPECT_TRUE(fetch("/video"));

    EXPECT_EQ(readFile(localPath()), body);
    EXPECT_EQ(events.lines().back(), "complete");
    const auto requests = server.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().header("Range"), "") << "the whole file at last, on one connection";
    EXPECT_LE(ranged().size(), 8u);
}

// A file that changes while its ranges come in is saved as one version, never a mix: every
// range asks with If-Range and must come back with the first answer's validator.
TEST_F(SpreadTransferTest, AFileThatChangesWhileItsRangesComeInIsSavedAsOneVersion)
{
    const std::string v1 = bodyOf(3 * 1024 * 1024);
    std::string v2 = v1;
    for (char& byte : v2)
        byte = char(~byte);
    const auto answerOf = [](const std::string& body, const std::string& validators) {
        ScriptedResponse response;
        response.head = "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nAccept-Ranges: bytes\r\n" + validators
            + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
        response.body = body;
        response.servesRanges = true;
        return response;
    };
    struct Case {
        const char* name;
        // What range requests get, and what a whole request gets after the first.
        ScriptedResponse later;
        const std::string* saved;
    } cases[] = {
        { "ranges answered with ETag v2", answerOf(v2, "ETag: \"v2\"\r\n"), &v2 },
        { "ranges answered without a validator", answerOf(v1, ""), &v1 },
        { "ranges answered with another Last-Modified only",
            answerOf(v2, "Last-Modified: Wed, 02 Feb 2022 10:00:00 GMT\r\n"), &v2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = "/changing-" + std::to_string(&c - cases);
        ScriptedResponse first = answerOf(v1, "ETag: \"v1\"\r\n");
        first.bytesPerSecond = 1'000'000;
        ScriptedResponse head = first;
        head.body.clear();
        server.route("HEAD", target, head);
        server.routeInTurn("GET", target, { first, c.later });
        const std::size_t askedBefore = server.requests().size();

        EXPECT_TRUE(fetch(target)) << download.failureDetail();

        EXPECT_TRUE(readFile(localPath()) == *c.saved) << "one version, whole";
        const auto requests = server.requests();
        std::size_t rangesAsked = 0;
        for (std::size_t i = askedBefore; i < requests.size(); ++i) {
            if (requests[i].method != "GET" || requests[i].header("Range").empty())
                continue;
            ++rangesAsked;
            EXPECT_EQ(requests[i].header("If-Range"), "\"v1\"");
        }
        EXPECT_GE(rangesAsked, 1u);
        EXPECT_EQ(requests.back().header("Range"), "") << "started over whole";
    }
}

// Served the way the file's server does: the first answer's file, in pieces on several
// connections, each asked for by If-Range with its validator; one that has changed in
// between answers the whole new version, which is then fetched whole.
TEST_F(SpreadTransferTest, AServedFileReplacedInTheMiddleIsSavedAsItsNewVersion)
{
    ServedFile file;
    file.body = bodyOf(3 * 1024 * 1024);
    file.bytesPerSecond = 1'000'000;
    server.serveFile("/video", file);
    ServedFile replaced = file;
    for (char& byte : replaced.body)
        byte = char(byte ^ 0x5a);
    replaced.etag = "\"v2\"";
    replaced.bytesPerSecond = 0;
    bool swapped = false;
    events.onProgress = [&](qint64 percent) {
        if (!swapped && percent >= 5) {
            swapped = true;
            server.serveFile("/video", replaced);
        }
    };

    EXPECT_TRUE(fetch("/video"));

    EXPECT_TRUE(swapped);
    EXPECT_TRUE(readFile(localPath()) == replaced.body);
}

// Files of every size around the pieces' boundaries (the smallest piece is 32 KiB here, and
// a piece is a sixteenth of what is missing when connections join) assemble exactly.
TEST_F(SpreadTransferTest, EverySizeAroundAPieceBoundaryAssemblesExactly)
{
    constexpr std::size_t kib = 1024;
    const std::size_t sizes[] = { 0, 1, 2, 32 * kib - 1, 32 * kib, 32 * kib + 1, 64 * kib - 1, 64 * kib + 1,
        512 * kib - 1, 512 * kib + 1, 1024 * kib + 1, 4096 * kib - 1, 4096 * kib, 4096 * kib + 1 };
    for (const std::size_t size : sizes) {
        SCOPED_TRACE(size);
        const std::string body = bodyOf(size);
        const std::string target = "/sized-" + std::to_string(size);
        ScriptedResponse answer = fileAnswer(body);
        answer.servesRanges = true;
        answer.bytesPerSecond = 4'000'000;
        server.route("GET", target, answer);

        EXPECT_TRUE(fetch(target));

        EXPECT_TRUE(readFile(localPath()) == body);
        EXPECT_EQ(download.bytesReceived(), qint64(size));
    }
    EXPECT_FALSE(ranged().empty()) << "the larger ones came in pieces";
}
