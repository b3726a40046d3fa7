// A transfer that asks nothing before it: the head of its own answer tells of
// the file (its name, size and existence, as a HEAD's would), and the owner
// names the local file from it before any byte is written.

#include "tests/support/LoopbackServer.h"
#include "tests/support/PatternBytes.h"
#include "tests/support/TestFiles.h"
#include "tests/transfer/DownloadEvents.h"
#include "transfer/Download.h"

#include <QDir>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <set>

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

std::string bodyOf(std::size_t size)
{
    return patternBytes(size);
}

// Waits short enough that a transfer of a few megabytes gets its connections.
ConnectionTuning quickTuning(int limit)
{
    ConnectionTuning tuning;
    tuning.limit = limit;
    tuning.firstLook = 50ms;
    tuning.worthAdding = 0ms;
    tuning.measureFor = 100ms;
    tuning.minPiece = 32 * 1024;
    return tuning;
}

// What the owner was told of the file, and what the folder held and the events had said at
// that moment.
struct Told {
    FileInformation facts;
    QStringList folderThen;
    std::vector<std::string> eventsThen;
};

class FileToldByItsAnswerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        download.setTimeouts(5s, 5s);
    }

    std::string path(const std::string& name) const
    {
        return dir.filePath(QString::fromStdString(name)).toStdString();
    }
    QStringList entries() const
    {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Transfers target as the runner does with several items at once (a part beside the file,
    // the completed file held for its verdict), naming the local file after what the head
    // tells, as the owner would; accept says whether the answer is taken.
    TransferResult fetch(const std::string& target, bool accept = true)
    {
        TransferRequest request = TransferRequest::of(server.url(target));
        request.keepParts = true;
        request.holdCompletedFile = true;
        const std::size_t before = events.lines().size();
        request.describeByHead
            = [this, accept, before](const FileInformation& facts) -> std::optional<std::string> {
            told.push_back({ facts, entries(),
                std::vector<std::string>(
                    events.lines().begin() + std::ptrdiff_t(before), events.lines().end()) });
            if (!accept)
                return std::nullopt;
            return path(facts.remoteFileName.empty() ? "unnamed.flv" : facts.remoteFileName);
        };
        TransferResult result = download.StartDownload(request);
        if (result.completed())
            download.commitLocalFile();
        return result;
    }

    std::size_t requestsFor(std::string_view method, const std::string& target) const
    {
        std::size_t count = 0;
        for (const RecordedRequest& request : server.requests())
            count += request.method == method && request.target == target ? 1 : 0;
        return count;
    }

    LoopbackServer server;
    QTemporaryDir dir;
    Download download;
    DownloadEvents events { download };
    std::vector<Told> told;
};

} // namespace

// On one connection and where several may join, as the server's answer has it: one GET, no
// HEAD, and the facts before anything of the file is in the folder.
TEST_F(FileToldByItsAnswerTest, TheAnswersHeadTellsOfTheFileBeforeAnythingIsWritten)
{
    const std::string body = bodyOf(150'000);
    const std::string length = "Content-Length: " + std::to_string(body.size()) + "\r\n";
    struct Case {
        const char* name;
        std::string head;
        bool chunked;
        std::string remoteName;
        float size;
    } cases[] = {
        { "a name in quotes, parameters after it",
            "HTTP/1.1 200 OK\r\nContent-Type: video/x-flv\r\nAccept-Ranges: bytes\r\n" + length
                + "Content-Disposition: attachment; filename=\"from server.flv\"; size=1\r\n\r\n",
            false, "from server.flv", float(body.size()) },
        { "no name, no ranges", "HTTP/1.1 200 OK\r\nContent-Type: video/x-flv\r\n" + length + "\r\n", false,
            "", float(body.size()) },
        { "no length: chunks",
            "HTTP/1.1 200 OK\r\nContent-Type: video/x-flv\r\nTransfer-Encoding: chunked\r\n"
            "Content-Disposition: inline; filename=chunks.flv\r\n\r\n",
            true, "chunks.flv", -1.0f },
    };
    for (const int limit : { 1, 8 }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", connections " + std::to_string(limit));
            download.setConnectionTuning(quickTuning(limit));
            told.clear();
            const std::string target = "/v/" + std::to_string(limit) + "-" + std::to_string(&c - cases);
            ScriptedResponse answer;
            answer.head = c.head;
            answer.body = body;
            answer.chunked = c.chunked;
            // The transfer waits a while for its head.
            answer.delay = 30ms;
            server.route("GET", target, answer);

            const TransferResult result = fetch(target);

            ASSERT_TRUE(result.completed()) << result.failureDetail;
            EXPECT_EQ(requestsFor("HEAD", target), 0u);
            EXPECT_EQ(requestsFor("GET", target), 1u);
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0].facts.remoteFileName, c.remoteName);
            EXPECT_EQ(told[0].facts.fileSize, c.size);
            EXPECT_TRUE(told[0].facts.exists);
            EXPECT_EQ(told[0].facts.status, 200);
            EXPECT_THAT(told[0].folderThen, IsEmpty()) << "nothing written before the owner's word";
            EXPECT_THAT(told[0].eventsThen, IsEmpty()) << "no progress of a file not yet told of";
            const std::string name = c.remoteName.empty() ? "unnamed.flv" : c.remoteName;
            EXPECT_EQ(readFile(path(name)), body);
            EXPECT_EQ(download.LocalFile(), path(name));
            // The component's properties hold the facts, as after an information request.
            EXPECT_EQ(download.FileSize(), c.size);
            EXPECT_EQ(download.RemoteFileName(), c.remoteName);
            EXPECT_EQ(entries(), QStringList { QString::fromStdString(name) });
            QFile::remove(QString::fromStdString(path(name)));
        }
    }
}

TEST_F(FileToldByItsAnswerTest, AHeadThatRedirectsTellsOfTheFileWhereTheRedirectionsEnd)
{
    const std::string body = bodyOf(70'000);
    server.route("GET", "/v/first", ScriptedResponse::redirect(server.url("/v/second"), 301));
    server.route("GET", "/v/second", ScriptedResponse::redirect("/files/real", 302));
    server.route("GET", "/files/real",
        ScriptedResponse::status("HTTP/1.1 200 OK", body,
            { "Content-Type: video/mp4", "Content-Disposition: attachment; filename=\"real.mp4\"" }));

    const TransferResult result = fetch("/v/first");

    ASSERT_TRUE(result.completed()) << result.failureDetail;
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].facts.remoteFileName, "real.mp4");
    EXPECT_EQ(told[0].facts.fileSize, float(body.size()));
    EXPECT_EQ(told[0].facts.contentType, "video/mp4");
    EXPECT_EQ(readFile(path("real.mp4")), body);
    EXPECT_EQ(server.requestCount("HEAD"), 0u);
}

// Gone (404, 410) and refused (403) answers are told too, as a HEAD's are read: the owner
// turns them down, and nothing of them reaches the folder.
TEST_F(FileToldByItsAnswerTest, AnAnswerTurnedDownEndsTheTransferWithNothingWritten)
{
    struct Case {
        const char* statusLine;
        long status;
        bool exists;
    } cases[] = {
        { "HTTP/1.1 200 OK", 200, true },
        { "HTTP/1.1 404 Not Found", 404, false },
        { "HTTP/1.1 410 Gone", 410, false },
        { "HTTP/1.1 403 Forbidden", 403, true },
    };
    for (const int limit : { 1, 8 }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.statusLine) + ", connections " + std::to_string(limit));
            download.setConnectionTuning(quickTuning(limit));
            told.clear();
            const std::string target = "/v/" + std::to_string(limit) + "-" + std::to_string(c.status);
            server.route("GET", target,
                ScriptedResponse::status(c.statusLine, bodyOf(40'000),
                    { "Content-Type: video/mp4", "Accept-Ranges: bytes",
                        "Content-Disposition: attachment; filename=named.mp4" }));

            const TransferResult result = fetch(target, false);

            EXPECT_EQ(result.end, TransferResult::End::Error);
            EXPECT_EQ(result.error, "Could not read URL");
            EXPECT_EQ(result.failureDetail, "the answer was not taken");
            EXPECT_EQ(events.lines().back(), "error Could not read URL");
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0].facts.status, c.status);
            EXPECT_EQ(told[0].facts.exists, c.exists);
            // The length and name of an error answer are its error page's.
            EXPECT_EQ(told[0].facts.fileSize, c.status == 200 ? 40'000.0f : -1.0f);
            EXPECT_THAT(entries(), IsEmpty());
            EXPECT_EQ(requestsFor("GET", target), 1u) << "turned down for good, not asked again";
        }
    }
}

// An answer that says to come back later is no answer about the file: the one that comes
// after it is told, once, and a later attempt that continues the part is judged by what
// the first answer taken said.
TEST_F(FileToldByItsAnswerTest, OnlyTheAnswerTakenIsToldAndALaterAttemptContinuesIt)
{
    RetryPolicy quick;
    quick.delays = { 10ms, 10ms, 10ms };
    download.setRetryPolicy(quick);
    download.setConnectionTuning(quickTuning(1));
    const std::string body = bodyOf(300'000);
    server.routeInTurn("GET", "/v/busy",
        { ScriptedResponse::status("HTTP/1.1 503 Service Unavailable", "later", { "Retry-After: 0" }),
            ScriptedResponse::ok(body, "video/mp4") });
    ServedFile cut;
    cut.body = body;
    cut.cutsAt = { 100'000 };
    server.serveFile("/v/cut", cut);

    ASSERT_TRUE(fetch("/v/busy").completed());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].facts.status, 200);
    EXPECT_EQ(readFile(path("unnamed.flv")), body);
    QFile::remove(QString::fromStdString(path("unnamed.flv")));

    told.clear();
    ASSERT_TRUE(fetch("/v/cut").completed());
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(readFile(path("unnamed.flv")), body);
    std::vector<std::string> ranges;
    for (const RecordedRequest& request : server.requests()) {
        if (request.target == "/v/cut")
            ranges.push_back(request.header("Range"));
    }
    EXPECT_THAT(ranges, ElementsAre("", "bytes=100000-")) << "the rest only, of the version first told";
    EXPECT_EQ(entries(), QStringList { QStringLiteral("unnamed.flv") });
}

// A file whose length only its answer gives still goes on several connections where they
// pay, and its pieces make the file exactly.
TEST_F(FileToldByItsAnswerTest, AFileOfLengthToldByItsAnswerGoesOnSeveralConnections)
{
    const std::string body = bodyOf(3 * 1024 * 1024 + 17);
    ServedFile file;
    file.body = body;
    file.bytesPerSecond = 2'000'000;
    server.serveFile("/v/big", file);
    download.setConnectionTuning(quickTuning(8));

    const TransferResult result = fetch("/v/big");

    ASSERT_TRUE(result.completed()) << result.failureDetail;
    EXPECT_EQ(readFile(path("unnamed.flv")), body);
    EXPECT_GE(download.connectionsUsed(), 3);
    EXPECT_EQ(download.bytesReceived(), qint64(body.size())) << "each byte fetched once";
    EXPECT_EQ(server.requestCount("HEAD"), 0u);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].facts.announcedLength, qint64(body.size()));
    EXPECT_TRUE(told[0].facts.rangesOffered);
    EXPECT_EQ(events.lines().back(), "complete");
    EXPECT_EQ(entries(), QStringList { QStringLiteral("unnamed.flv") });
}
