/*
 * Runs Download against scripted local servers and checks the events it raises, the file it leaves
 * and the requests it sends. StartDownload returns only at the end but runs the event loop while
 * it waits, so timers and callbacks here can cancel or ask questions in mid-transfer. Server
 * trouble gives false and an error event; trouble with the local file is thrown. The first
 * transfer asks for the size with a HEAD unless RequestInformation did so before, and later
 * transfers keep that size. Cut and cancelled transfers are expected to leave an old file as it
 * was.
 */
#include "transfer/Download.h"

#include "tests/support/LoopbackServer.h"
#include "tests/support/PatternBytes.h"
#include "tests/support/RawListener.h"
#include "tests/support/TestFiles.h"
#include "tests/transfer/DownloadEvents.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>
#include <optional>

using namespace std::chrono_literals;
using ::testing::IsEmpty;

namespace {

// Compared with the User-Agent of recorded requests, so a change of the text that Download sends
// has to be made here too.
const std::string agentText = "Mozilla/4.0 (compatible; MSIE 5.0; Windows NT; DigExt)";

// Bytes that differ from their neighbours, so that a lost or repeated piece shows.
std::string bodyOf(std::size_t size)
{
    return patternBytes(size);
}

// The head of a 200 answer whose body ends when the connection closes.
ScriptedResponse withoutLength(std::string body)
{
    // With no Content-Length the size stays unknown: FileSize is -1 and progress events carry byte
    // counts instead of percentages.
    ScriptedResponse response;
    response.head = "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nConnection: close\r\n\r\n";
    response.body = std::move(body);
    return response;
}

// What a HEAD route answers for a GET answer: its head alone.
ScriptedResponse headOf(ScriptedResponse response)
{
    // The answer is taken by value, so clearing its body leaves the caller's copy whole for the
    // GET route.
    response.body.clear();
    return response;
}

class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Many tests pass the name of a case, so each case writes its own file and the folder listing
    // shows which ones exist.
    std::string localPath(const char* name = "video.flv") const
    {
        return dir.filePath(QString::fromLatin1(name)).toStdString();
    }
    // What the folder holds, hidden files included: a temporary file left behind shows here.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const QString& name :
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System))
            names.push_back(name.toStdString());
        return names;
    }

    // Fetches into the same local file each time. Whether a HEAD goes out first depends on whether
    // this Download has asked before.
    bool fetch(const std::string& target)
    {
        download.setUrl(server.url(target));
        download.setLocalFile(localPath());
        return download.StartDownload();
    }

    // Asks about the file now, so that StartDownload keeps the size given here.
    void knowSizeAs(const std::string& target, float size)
    {
        download.setUrl(server.url(target));
        download.RequestInformation();
        download.setFileSize(size);
    }

    // A GET of 5000 bytes that goes silent for 20 s before its head or after
    // 1000 bytes of its body; the HEAD is answered at once.
    void routeFallingSilent(const std::string& target, bool beforeHead)
    {
        ScriptedResponse response = ScriptedResponse::ok(bodyOf(5000), "video/mp4");
        if (beforeHead) {
            response.delay = 20s;
        } else {
            response.stallAfterBodyBytes = 1000;
            response.stallFor = 20s;
        }
        // The HEAD needs a route of its own. Otherwise it would get the silent answer as well, and
        // the test would wait in the question and not in the transfer.
        server.route("HEAD", target, headOf(ScriptedResponse::ok(bodyOf(5000), "video/mp4")));
        server.route("GET", target, response);
    }

    // The recorder comes after the Download because it is built from it. Destruction runs the
    // other way, so the server outlives both.
    LoopbackServer server;
    QTemporaryDir dir;
    Download download;
    DownloadEvents events { download };
};

TEST_F(DownloadTest, EmptyBodyGivesOneProgressThenComplete)
{
    server.route("GET", "/empty", ScriptedResponse::ok(""));

    EXPECT_TRUE(fetch("/empty"));

    // The single progress event comes from the read that finds the end. An empty file has no size
    // to take a percentage of, so the value is the byte count 0.
    EXPECT_EQ(events.lines(), (std::vector<std::string> { "progress 0", "complete" }));
    // An empty text, not nullopt: the file must exist even though nothing was received.
    EXPECT_EQ(readFile(localPath()), "");
}

TEST_F(DownloadTest, CompletedTransferLeavesExactlyWhatWasReceived)
{
    // before is nullopt where no file exists at the start. The other two cases show that the old
    // content is replaced as a whole and not overwritten from the front: "abc" over "0123456789"
    // leaves "abc", not "abc3456789".
    struct Case {
        const char* name;
        std::optional<std::string> before;
        std::string body;
        std::string after;
    } cases[] = {
        { "new file", std::nullopt, "abc", "abc" },
        { "empty body empties the old file", "older", "", "" },
        { "longer old file loses its tail", "0123456789", "abc", "abc" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = localPath(c.name);
        if (c.before) {
            ASSERT_TRUE(writeFile(path, *c.before));
        }
        // Replaces the route of the previous case, so the address stays the same while the body
        // changes.
        server.route("GET", "/file", ScriptedResponse::ok(c.body));
        download.setUrl(server.url("/file"));
        download.setLocalFile(path);
        EXPECT_TRUE(download.StartDownload());
        EXPECT_EQ(readFile(path), c.after);
    }
    // The listing includes hidden files, so it also proves that no temporary file was left by any
    // of the three transfers.
    EXPECT_THAT(entries(),
        ::testing::UnorderedElementsAre(
            "new file", "empty body empties the old file", "longer old file loses its tail"));
}

TEST_F(DownloadTest, ProgressCountsBytesWhenTheSizeIsUnknownAndRepeatsTheTotal)
{
    const std::string body = bodyOf(5000);
    server.route("GET", "/video", withoutLength(body));

    EXPECT_TRUE(fetch("/video"));

    EXPECT_EQ(download.FileSize(), -1.0f);
    const auto values = events.progress();
    // The shortest possible series is 2048, 4096, 5000 and 5000 again. Smaller network reads only
    // make it longer.
    ASSERT_GE(values.size(), 4u) << "5000 bytes in pieces of at most 2048, then the empty read";
    EXPECT_EQ(values[values.size() - 1], 5000);
    EXPECT_EQ(values[values.size() - 2], 5000);
    qint64 previous = 0;
    // Stops before the last value, which repeats the total and would fail the check for a strict
    // rise.
    for (std::size_t i = 0; i + 1 < values.size(); ++i) {
        EXPECT_GT(values[i], previous);
        EXPECT_LE(values[i] - previous, 2048);
        previous = values[i];
    }
    EXPECT_EQ(events.lines().back(), "complete");
    EXPECT_EQ(readFile(localPath()), body);
}

TEST_F(DownloadTest, ProgressIsAPercentageOfTheKnownSize)
{
    const std::string body = bodyOf(100000);
    server.route("GET", "/video", ScriptedResponse::ok(body, "video/mp4"));
    // Filled inside the completion event, so it shows what an owner would find who opens the file
    // from that handler.
    std::optional<std::string> seenAtCompletion;
    QObject::connect(
        &download, &Download::DownloadComplete, &download, [&] { seenAtCompletion = readFile(localPath()); });

    EXPECT_TRUE(fetch("/video"));

    EXPECT_EQ(seenAtCompletion, body) << "the file is whole when the owner hears of it";
    EXPECT_EQ(download.FileSize(), 100000.0f);
    const auto values = events.progress();
    // 100000 bytes take at least 49 reads of up to 2048 bytes, since 48 of them make only 98304.
    // The repeated last event brings the count to 50.
    ASSERT_GE(values.size(), 50u);
    EXPECT_EQ(values[values.size() - 1], 100);
    EXPECT_EQ(values[values.size() - 2], 100);
    // Equal neighbours are allowed, because small pieces can round to the same percentage.
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_EQ(readFile(localPath()), body);
}

TEST_F(DownloadTest, PercentagesAreRoundedHalfToEvenAndMayPass100)
{
    // Each body fits into one piece, so there are two equal events: one for the piece and one for
    // the empty read at the end. 101 of 200 bytes is 50.5 and goes down to 50; 103 of 200 is 51.5
    // and goes up to 52. The last case gives a percentage far beyond qint64, so the largest value
    // must be reported instead.
    struct Case {
        const char* name;
        float fileSize;
        std::size_t bytes;
        std::vector<qint64> progress;
    } cases[] = {
        { "50.5 rounds down to the even 50", 200, 101, { 50, 50 } },
        { "51.5 rounds up to the even 52", 200, 103, { 52, 52 } },
        { "more bytes than announced", 1000, 1500, { 150, 150 } },
        { "size 0 gives byte counts", 0, 1500, { 1500, 1500 } },
        { "size -1 gives byte counts", -1, 700, { 700, 700 } },
        { "a size of a tiny fraction of a byte saturates", 1e-30f, 700,
            { std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max() } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Download fresh;
        DownloadEvents seen(fresh);
        server.route("GET", "/part", ScriptedResponse::ok(bodyOf(c.bytes)));
        fresh.setUrl(server.url("/part"));
        // The order matters: the question comes first and the chosen size replaces its result.
        // Without it, StartDownload would ask by itself and overwrite the size of the case.
        fresh.RequestInformation();
        fresh.setFileSize(c.fileSize);
        fresh.setLocalFile(localPath(c.name));

        EXPECT_TRUE(fresh.StartDownload());
        EXPECT_EQ(seen.progress(), c.progress);
    }
}

TEST_F(DownloadTest, ChunkedBodyArrivesWhole)
{
    ScriptedResponse response;
    response.head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    response.body = bodyOf(10000);
    response.chunked = true;
    // 10000 bytes make ten chunks of 999 and one of 10, so chunk borders fall in the middle of the
    // client's 2048-byte pieces.
    response.chunkSize = 999;
    server.route("GET", "/chunked", response);

    EXPECT_TRUE(fetch("/chunked"));

    // A chunked answer announces no length, so the last value is the byte count.
    EXPECT_EQ(events.progress().back(), 10000);
    EXPECT_EQ(readFile(localPath()), response.body);
}

TEST_F(DownloadTest, HttpErrorStatusBodyIsDownloadedLikeAnyOther)
{
    server.route(
        "GET", "/gone", ScriptedResponse::status("HTTP/1.1 404 Not Found", "<h1>No such video</h1>"));

    EXPECT_TRUE(fetch("/gone"));

    EXPECT_EQ(events.lines().back(), "complete");
    EXPECT_EQ(readFile(localPath()), "<h1>No such video</h1>");
    // The transfer counts as complete, so an owner can tell an error page from the wanted file
    // only by this status.
    EXPECT_EQ(download.statusCode(), 404);
}

TEST_F(DownloadTest, RedirectionsAreFollowedUpToTwenty)
{
    // /hop/N leads to /hop/N+1; the body waits behind /hop/20 and /hop/21.
    for (int i = 0; i < 21; ++i)
        server.route("*", "/hop/" + std::to_string(i),
            ScriptedResponse::redirect("/hop/" + std::to_string(i + 1), i % 2 ? 301 : 302));
    // Replaces the redirection that the loop put on /hop/20. From /hop/0 it now takes exactly
    // twenty steps to reach a body.
    server.route("*", "/hop/20", ScriptedResponse::ok("after twenty"));
    server.route("*", "/hop/21", ScriptedResponse::ok("after twenty-one"));

    EXPECT_TRUE(fetch("/hop/0"));
    EXPECT_EQ(readFile(localPath()), "after twenty");

    // Adds a twenty-first step. /hop/21 has a body, so the limit is the only reason for the
    // failure.
    server.route("*", "/hop/20", ScriptedResponse::redirect("/hop/21"));
    const std::string tooFar = dir.filePath(QStringLiteral("too far")).toStdString();
    download.setUrl(server.url("/hop/0"));
    download.setLocalFile(tooFar);
    EXPECT_FALSE(download.StartDownload());
    // Too many redirections count as a failure to open, not to read, and no local file is made.
    EXPECT_EQ(events.lines().back(), "error Could not find URL");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(tooFar)));
}

TEST_F(DownloadTest, RedirectionBodyIsNotWritten)
{
    ScriptedResponse moved
        = ScriptedResponse::status("HTTP/1.1 302 Found", "<a href=/new>moved</a>", { "Location: /new" });
    // "*" covers the HEAD and the GET, so both are led from /old to /new.
    server.route("*", "/old", moved);
    server.route("*", "/new", ScriptedResponse::ok("the video"));

    EXPECT_TRUE(fetch("/old"));

    EXPECT_EQ(readFile(localPath()), "the video");
    EXPECT_EQ(download.statusCode(), 200) << "the status of the answer that was delivered";
}

TEST_F(DownloadTest, SendsTheAgentTextDirectlyWhateverTheProxyEnvironmentSays)
{
    // Nothing listens on this port, so a transfer that obeyed any of the variables would fail.
    const std::string deadProxy = "http://127.0.0.1:" + std::to_string(closedPort());
    const char* names[]
        = { "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy" };
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved;
    for (const char* name : names) {
        // An unset variable is saved as nullopt and one set to an empty text as empty, so each
        // goes back to exactly what it was.
        saved.emplace_back(
            name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qputenv(name, QByteArray::fromStdString(deadProxy));
    }
    qunsetenv("no_proxy");
    qunsetenv("NO_PROXY");
    server.route("GET", "/video", ScriptedResponse::ok("direct"));

    // The result is only kept here and checked after the loop that puts the proxy variables back,
    // so a failure can't leave the dead proxy set for later tests.
    const bool completed = fetch("/video");

    for (const auto& [name, value] : saved)
        value ? qputenv(name, *value) : qunsetenv(name);
    EXPECT_TRUE(completed);
    EXPECT_EQ(readFile(localPath()), "direct");
    const auto requests = server.requests();
    // The question and the transfer; both must go direct and carry the agent text.
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        SCOPED_TRACE(request.method);
        EXPECT_EQ(request.target, "/video") << "a proxy would be sent the whole address";
        EXPECT_EQ(request.header("User-Agent"), agentText);
        EXPECT_EQ(request.header("Proxy-Connection"), "");
    }
}

TEST_F(DownloadTest, OnlyWebAddressesAreOpened)
{
    const std::string secret = dir.filePath(QStringLiteral("secret.txt")).toStdString();
    ASSERT_TRUE(writeFile(secret, "not for the network"));
    server.route("*", "/to-file", ScriptedResponse::redirect("file://" + secret));
    // Never answers. It is there only to show, by a waiting connection, whether the redirection
    // was followed.
    RawListener ftpServer;
    server.route(
        "*", "/to-ftp", ScriptedResponse::redirect("ftp://127.0.0.1:" + std::to_string(ftpServer.port())));

    // The file addresses come directly, in capitals and by redirection, because a check of the
    // first address alone would miss the last. The others lack a scheme, lack a host, lead to a
    // port where nobody listens, or are empty.
    const std::string cases[] = {
        "file://" + secret,
        "FILE://" + secret,
        server.url("/to-file"),
        server.url("/to-ftp"),
        "127.0.0.1:" + std::to_string(server.port()) + "/video",
        "http://",
        "http://127.0.0.1:" + std::to_string(closedPort()) + "/video",
        "",
    };
    for (const auto& url : cases) {
        SCOPED_TRACE(url);
        Download fresh;
        DownloadEvents seen(fresh);
        // A client that did follow the redirection to ftp would wait for a greeting that doesn't
        // come; the 1 s stall limit keeps the test short.
        fresh.setTimeouts(5s, 1s);
        fresh.setUrl(url);
        fresh.setLocalFile(localPath("copy"));

        EXPECT_FALSE(fresh.StartDownload());
        // The whole list is compared, so no progress event may come before the error.
        EXPECT_EQ(seen.lines(), std::vector<std::string> { "error Could not find URL" });
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("copy"))));
    }
    EXPECT_FALSE(ftpServer.hasPendingConnection()) << "the redirection to ftp was followed";
}

TEST_F(DownloadTest, ConnectionThatCannotBeMadeInTimeFailsToOpen)
{
    RawListener listener(0);
    // With the queue full, the attempt to connect stays without an answer, neither accepted nor
    // refused.
    listener.fillAcceptQueue();
    download.setTimeouts(300ms, 60s);
    download.setUrl("http://127.0.0.1:" + std::to_string(listener.port()) + "/video");
    download.setLocalFile(localPath());

    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(download.StartDownload());

    // 30 s lies between the 300 ms connect limit and the 60 s stall limit, so the time taken tells
    // which of them ended the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s)
        << "the stall limit ended it, not the connect limit";
    EXPECT_EQ(events.lines(), std::vector<std::string> { "error Could not find URL" });
    EXPECT_FALSE(QFile::exists(QString::fromStdString(localPath())));
}

TEST_F(DownloadTest, ServerWithoutTrustedCertificateIsRefused)
{
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    const QString certificate = dir.filePath(QStringLiteral("cert.pem"));
    ASSERT_EQ(
        QProcess::execute(QStringLiteral("openssl"),
            { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), certificate,
                QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-days"),
                QStringLiteral("1"), QStringLiteral("-addext"),
                QStringLiteral("subjectAltName=IP:127.0.0.1") }),
        0);
    const auto port = closedPort();
    QProcess tlsServer;
    // Joins both output streams, so the word awaited below is found whichever stream it comes on.
    tlsServer.setProcessChannelMode(QProcess::MergedChannels);
    tlsServer.start(QStringLiteral("openssl"),
        { QStringLiteral("s_server"), QStringLiteral("-accept"), QStringLiteral("127.0.0.1:%1").arg(port),
            QStringLiteral("-cert"), certificate, QStringLiteral("-key"), key, QStringLiteral("-www"),
            QStringLiteral("-naccept"), QStringLiteral("4") });
    ASSERT_TRUE(tlsServer.waitForStarted());
    // A connection made before the server listens would fail with the same error text, and the
    // test would pass without looking at the certificate.
    while (!tlsServer.readAll().contains("ACCEPT"))
        ASSERT_TRUE(tlsServer.waitForReadyRead(10000)) << "openssl s_server did not start";

    download.setUrl("https://127.0.0.1:" + std::to_string(port) + "/");
    download.setLocalFile(localPath());
    EXPECT_FALSE(download.StartDownload());

    EXPECT_EQ(events.lines(), std::vector<std::string> { "error Could not find URL" });
    EXPECT_FALSE(download.FileExists());
    tlsServer.kill();
    tlsServer.waitForFinished();
}

TEST_F(DownloadTest, ReadFailureInTheMiddleOfTheBody)
{
    const std::string body = bodyOf(10000);
    // The head announces 10000 bytes and the connection ends after 3000, so the missing length
    // gives the cut away.
    ScriptedResponse plain = ScriptedResponse::ok(body, "video/mp4");
    plain.closeAfterBodyBytes = 3000;
    ScriptedResponse chunked;
    chunked.head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    chunked.body = body;
    chunked.chunked = true;
    chunked.chunkSize = 1000;
    // The cut falls after the third whole chunk. No announced length is broken here; only the
    // missing final chunk shows that the body is incomplete.
    chunked.closeAfterBodyBytes = 3000;

    for (const auto& [name, response] :
        { std::pair { "with a length", plain }, std::pair { "chunked", chunked } }) {
        SCOPED_TRACE(name);
        Download fresh;
        DownloadEvents seen(fresh);
        server.route("GET", "/cut", response);
        fresh.setUrl(server.url("/cut"));
        fresh.setLocalFile(localPath(name));
        ASSERT_TRUE(writeFile(localPath(name), "older"));
        // Read inside the error event: the old file must already be in place when the owner hears
        // of the failure, not only after StartDownload returns.
        std::optional<std::string> seenAtError;
        const std::string path = localPath(name);
        QObject::connect(&fresh, &Download::DownloadError, &fresh, [&] { seenAtError = readFile(path); });

        EXPECT_FALSE(fresh.StartDownload());

        EXPECT_EQ(seen.lines().back(), "error Could not read URL");
        EXPECT_GT(seen.progress().size(), 0u) << "the cut came in the middle of the body";
        EXPECT_EQ(readFile(localPath(name)), "older") << "a partial file never replaces the old one";
        EXPECT_EQ(seenAtError, "older");
    }
    // Only the two old files remain, so the 3000 received bytes were not left under another name.
    EXPECT_THAT(entries(), ::testing::UnorderedElementsAre("with a length", "chunked"));
}

TEST_F(DownloadTest, ServerThatStopsSendingFailsWithinTheStallLimit)
{
    // The two errors mark the stage: no head yet means the address could not be opened, and
    // silence after it means the body could not be read. written is nullopt in both cases, as the
    // 1000 bytes received in the second don't make a file.
    struct Case {
        const char* name;
        bool beforeHead;
        std::string error;
        std::optional<std::string> written;
    } cases[] = {
        { "silent before the head", true, "error Could not find URL", std::nullopt },
        { "silent in the body", false, "error Could not read URL", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Download fresh;
        DownloadEvents seen(fresh);
        // The second value is the stall limit, and it applies before the head as well as in the
        // body.
        fresh.setTimeouts(5s, 300ms);
        routeFallingSilent("/slow", c.beforeHead);
        fresh.setUrl(server.url("/slow"));
        fresh.setLocalFile(localPath(c.name));

        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(fresh.StartDownload());

        // The server would go on after 20 s, so ending within 15 s shows that the client's own
        // limit stopped the wait.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);
        EXPECT_EQ(seen.lines().back(), c.error);
        EXPECT_EQ(readFile(localPath(c.name)), c.written);
    }
}

TEST_F(DownloadTest, CancelWhileWaitingForTheServerTakesEffectAtOnce)
{
    // The position is in bytes although the size is known: 1000 of 5000 bytes gives "cancelled
    // 1000", not 20.
    struct Case {
        const char* name;
        bool beforeHead;
        std::string last;
    } cases[] = {
        { "waiting for the head", true, "cancelled 0" },
        { "waiting in the body", false, "cancelled 1000" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Download fresh;
        DownloadEvents seen(fresh);
        routeFallingSilent("/slow", c.beforeHead);
        fresh.setUrl(server.url("/slow"));
        fresh.setLocalFile(localPath(c.name));
        // Fires from the event loop that runs inside StartDownload. If the wait blocked that loop,
        // the cancel would come only after the server's 20 s.
        QTimer::singleShot(200ms, &fresh, &Download::CancelDownload);

        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(fresh.StartDownload());

        EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);
        EXPECT_EQ(seen.lines().back(), c.last);
        // The cancellation must be reported once, even though it interrupts a wait.
        EXPECT_EQ(std::count(seen.lines().begin(), seen.lines().end(), c.last), 1);
    }
}

TEST_F(DownloadTest, CancelInTheLastProgressEventStillCancels)
{
    const std::string body = bodyOf(3000);
    server.route("GET", "/video", withoutLength(body));
    int totals = 0;
    events.onProgress = [&](qint64 value) {
        // The total comes twice: the second time is the event after the empty read.
        if (value == 3000 && ++totals == 2)
            download.CancelDownload();
    };

    EXPECT_FALSE(fetch("/video"));

    // All 3000 bytes had arrived, yet the cancel wins: the owner asked before completion was
    // announced.
    EXPECT_EQ(events.lines().back(), "cancelled 3000");
    EXPECT_EQ(std::count(events.lines().begin(), events.lines().end(), "complete"), 0);
    EXPECT_EQ(readFile(localPath()), std::nullopt) << "a cancelled transfer leaves no file";
    EXPECT_THAT(entries(), IsEmpty());
}

TEST_F(DownloadTest, CancelInAProgressEventStopsTheTransferThere)
{
    const std::string body = bodyOf(200000);
    server.route("GET", "/video", withoutLength(body));
    events.onProgress = [&](qint64 value) {
        // At least, and not exactly, 4096: where the pieces end depends on how the network
        // delivers them.
        if (value >= 4096)
            download.CancelDownload();
    };
    ASSERT_TRUE(writeFile(localPath(), "older"));

    EXPECT_FALSE(fetch("/video"));

    const auto values = events.progress();
    ASSERT_FALSE(values.empty());
    EXPECT_LT(values.back(), 200000);
    // The position equals the last progress value, so nothing more was read or counted after the
    // cancel.
    EXPECT_EQ(events.lines().back(), "cancelled " + std::to_string(values.back()));
    EXPECT_EQ(readFile(localPath()), "older");
    EXPECT_THAT(entries(), ::testing::ElementsAre("video.flv"));
}

TEST_F(DownloadTest, CancelWhileIdleDoesNotAffectTheNextTransfer)
{
    server.route("GET", "/video", ScriptedResponse::ok("whole"));

    // There is nothing to cancel, and the request must not be remembered: the transfer that
    // follows has to run to its end.
    download.CancelDownload();
    EXPECT_TRUE(fetch("/video"));

    EXPECT_EQ(events.lines().back(), "complete");
}

TEST_F(DownloadTest, OnlyTheFirstTransferAsksAboutTheFile)
{
    server.route("GET", "/first", ScriptedResponse::ok(bodyOf(1000)));
    server.route("GET", "/second", ScriptedResponse::ok(bodyOf(500)));

    EXPECT_TRUE(fetch("/first"));
    EXPECT_TRUE(fetch("/second"));

    EXPECT_EQ(server.requestCount("HEAD"), 1u);
    EXPECT_EQ(server.requestCount("GET"), 2u);
    // The second transfer does not ask again, so the size still belongs to /first. An owner who
    // wants right percentages for each file has to call RequestInformation after changing the
    // address.
    EXPECT_EQ(download.FileSize(), 1000.0f);
    EXPECT_EQ(events.progress().back(), 50) << "500 bytes of the 1000 the first answer announced";
}

TEST_F(DownloadTest, InformationRequestAndTransfersGoOverOneConnection)
{
    server.route("GET", "/video", ScriptedResponse::ok(bodyOf(3000)));
    // transfersBefore runs whole transfers ahead of the measured one; ownerAsks decides whether
    // the HEAD comes from the test or from StartDownload.
    struct Case {
        const char* name;
        int transfersBefore;
        bool ownerAsks;
    } cases[] = {
        { "asked by the first transfer", 0, false },
        { "asked by the owner before any transfer", 0, true },
        // The handle closes at the end of a transfer; the connection stays for the next.
        { "asked by the owner after a transfer", 1, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Download fresh;
        fresh.setUrl(server.url("/video"));
        fresh.setLocalFile(localPath(c.name));
        for (int i = 0; i < c.transfersBefore; ++i)
            ASSERT_TRUE(fresh.StartDownload());
        // Marks where the measured requests begin. In the last case the earlier transfer has
        // already made two, so its HEAD and GET are at 2 and 3.
        const auto before = server.requests().size();
        if (c.ownerAsks)
            fresh.RequestInformation();
        ASSERT_TRUE(fresh.StartDownload());

        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), before + 2);
        const RecordedRequest& head = requests[before];
        const RecordedRequest& get = requests[before + 1];
        EXPECT_EQ(head.method, "HEAD");
        EXPECT_EQ(get.method, "GET");
        EXPECT_EQ(head.connection, get.connection);
        // The connection is compared with an earlier request only where there is one; with before
        // at 0, the index before - 1 would wrap around.
        if (c.transfersBefore > 0) {
            EXPECT_EQ(requests[before - 1].connection, head.connection);
        }
    }
}

TEST_F(DownloadTest, LocalFileErrorIsThrownWithoutAnEvent)
{
    server.route("GET", "/video", ScriptedResponse::ok(bodyOf(5000)));
    // The paths fail at different moments: a missing folder and a folder in place of a file can't
    // be opened for writing, while /dev/full opens but refuses what is written to it.
    struct Case {
        const char* name;
        std::string path;
    } cases[] = {
        { "folder missing", dir.filePath(QStringLiteral("no such folder/video.flv")).toStdString() },
        { "a folder", dir.path().toStdString() },
        { "a device", "/dev/full" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Download fresh;
        DownloadEvents seen(fresh);
        fresh.setUrl(server.url("/video"));
        fresh.setLocalFile(c.path);

        // The exception alone carries the failure. Progress events may have come before it, but no
        // error, cancelled or complete event.
        EXPECT_THROW(fresh.StartDownload(), DownloadFailure);
        for (const auto& line : seen.lines())
            EXPECT_TRUE(line.starts_with("progress ")) << line;

        // The component is usable again afterwards.
        fresh.setLocalFile(localPath(c.name));
        EXPECT_TRUE(fresh.StartDownload());
        EXPECT_EQ(readFile(localPath(c.name)), bodyOf(5000));
    }
}

TEST_F(DownloadTest, InformationRequestFromAnEventDuringTheTransferLosesNoData)
{
    const std::string body = bodyOf(4 << 20);
    // The body takes half a second whatever the machine's load, so that the questions
    // come while it arrives.
    ScriptedResponse get = ScriptedResponse::ok(body, "video/mp4");
    get.bytesPerSecond = 8 << 20;
    server.route("GET", "/video", get);
    // A slow answer, so that the body keeps arriving while the question waits.
    ScriptedResponse head = headOf(ScriptedResponse::ok(body, "video/mp4"));
    head.delay = 10ms;
    server.route("HEAD", "/video", head);
    int asked = 0;
    QTimer timer;
    // Fires inside the loop that StartDownload runs while it waits, so the HEAD is sent while the
    // body is still arriving. If the question took or dropped any bytes of the transfer, the
    // comparison at the end would show it.
    QObject::connect(&timer, &QTimer::timeout, &timer, [&] {
        ++asked;
        download.RequestInformation();
    });
    // From the first piece on: before, a question closes the handle that the transfer is about to use.
    events.onProgress = [&](qint64) {
        // Started once and then repeating by itself, so later pieces don't restart it.
        if (!timer.isActive())
            timer.start(0ms);
    };

    EXPECT_TRUE(fetch("/video"));

    timer.stop();
    // More than one question shows that the timer went on firing after the first HEAD had been
    // answered.
    EXPECT_GT(asked, 1);
    EXPECT_EQ(events.lines().back(), "complete");
    EXPECT_TRUE(readFile(localPath()) == body) << "the file differs from what was sent";
}

TEST_F(DownloadTest, EventLoopRunsWhileTheServerIsSlow)
{
    ScriptedResponse slow = ScriptedResponse::ok(bodyOf(5000), "video/mp4");
    slow.delay = 300ms;
    slow.stallAfterBodyBytes = 2500;
    slow.stallFor = 300ms;
    // The HEAD is answered at once, so the two pauses of 300 ms both belong to the transfer.
    server.route("HEAD", "/video", headOf(ScriptedResponse::ok(bodyOf(5000), "video/mp4")));
    server.route("GET", "/video", slow);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &timer, [&] { ++ticks; });
    timer.start(10ms);

    EXPECT_TRUE(fetch("/video"));

    // 600 ms would allow about 60 ticks. Asking for 20 leaves room for a busy machine, while a
    // wait that blocks the loop would give next to none.
    EXPECT_GE(ticks, 20) << "a 10 ms timer during 600 ms of waiting";
    EXPECT_EQ(readFile(localPath()), bodyOf(5000));
}

} // namespace
