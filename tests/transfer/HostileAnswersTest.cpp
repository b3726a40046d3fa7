// What the component makes of answers that a careless or hostile server sends,
// and of what it finds at the local file's name: the old file is never lost to
// an answer that did not complete, and never written through a link.

#include "tests/support/LoopbackServer.h"
#include "tests/support/TestFiles.h"
#include "tests/transfer/DownloadEvents.h"
#include "transfer/Download.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <vector>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

namespace {

// The text is sent as the whole head, so callers end it with the empty line themselves; the body
// stays at its default.
ScriptedResponse headOnly(std::string head)
{
    ScriptedResponse response;
    response.head = std::move(head);
    return response;
}

class HostileAnswersTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test works on paths of a folder
    // that was not made.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    std::string path(const char* name = "video.mp4") const
    {
        return dir.filePath(QString::fromLatin1(name)).toStdString();
    }
    // The folder's entries, hidden ones included: a temporary file left behind shows here.
    std::vector<std::string> entries() const { return folderEntries(dir.path()); }
    // asked: what else the transfer is asked.
    bool fetch(const std::string& target, const std::string& local, TransferRequest asked = {})
    {
        // The address and the local name are always set here, over whatever the caller put in
        // them. The request is a copy, so a test can pass the same one to several transfers.
        asked.url = server.url(target);
        asked.localFile = local;
        // False means a transfer that ended without completing. A DownloadFailure is not caught
        // here and reaches the test, and some tests expect exactly that.
        return download.StartDownload(asked).completed();
    }

    LoopbackServer server;
    QTemporaryDir dir;
    Download download;
    // Bound to the download above, so it must be declared after it: members are built in this
    // order and destroyed in reverse.
    DownloadEvents events { download };
};

// Each name travels the whole way, from the header of a HEAD answer to RemoteFileName(). In the
// percent-encoded case %E2%82%AC are the three bytes of the euro sign and %20 is a blank, while ";
// x=1" is left off. "%8." lacks its second hex digit and %FF occurs in no UTF-8 text, so those two
// fall back to the plain name.
TEST_F(HostileAnswersTest, TheNameEndsAtTheNextParameterAndAnExtendedNameComesFirst)
{
    struct Case {
        const char* name;
        std::string disposition;
        std::string expected;
    } cases[] = {
        { "both forms", "attachment; filename=\"video.mp4\"; filename*=UTF-8''video.mp4", "video.mp4" },
        { "a date after the name", "attachment; filename=clip.mp4; creation-date=\"Wed, 12 Feb 1997\"",
            "clip.mp4" },
        { "a semicolon inside the quotation marks", "attachment; filename=\"a;b.mp4\"; size=3", "a;b.mp4" },
        { "escapes inside the quotation marks", "attachment; filename=\"say \\\"hi\\\" \\\\ .mp4\"",
            "say \"hi\" \\ .mp4" },
        { "a long quoted name keeps its end", "attachment; filename=\"" + std::string(300, 'a') + ".flv\"",
            std::string(300, 'a') + ".flv" },
        { "blanks inside the quotation marks stay for the name rules", "inline; filename=\"  v.mp4 \"",
            "  v.mp4 " },
        { "percent-encoded UTF-8", "attachment; filename*=utf-8'en'%E2%82%AC%20rates.mp4; x=1",
            "\xe2\x82\xac rates.mp4" },
        { "an extended name first", "attachment; filename*=UTF-8''first.mp4; filename=\"plain.mp4\"",
            "first.mp4" },
        { "a broken encoding falls back", "attachment; filename=plain.mp4; filename*=UTF-8''bad%E2%8.mp4",
            "plain.mp4" },
        { "bytes that are no UTF-8 fall back", "attachment; filename=plain.mp4; filename*=UTF-8''%FF.mp4",
            "plain.mp4" },
        { "another charset falls back", "attachment; filename=plain.mp4; filename*=iso-8859-1''%E9.mp4",
            "plain.mp4" },
        { "an extended name alone that cannot be read", "attachment; filename*=UTF-8''%ZZ", "" },
    };
    // One Download serves all cases, so the last one, which expects an empty name right after
    // "plain.mp4", also shows that a name from an earlier answer is not kept.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("HEAD", "/v",
            headOnly("HTTP/1.1 200 OK\r\nContent-Length: 9\r\nContent-Disposition: " + c.disposition
                + "\r\n\r\n"));
        download.setUrl(server.url("/v"));
        download.RequestInformation();
        EXPECT_EQ(download.RemoteFileName(), c.expected);
    }
}

// A repeated length is accepted only when it says the same thing again, whatever the case of the
// header's name. "1e2" would equal 100 if read as a floating-point number, yet it has to count as
// no number.
TEST_F(HostileAnswersTest, TwoDifferentLengthsInTheInformationAnswerAreAnError)
{
    struct Case {
        const char* name;
        std::string lengths;
        bool fails;
        // Compared only in the cases that do not fail. A float holds whole numbers exactly up to
        // 16777216, so 20000001 would come back as 20000000; that is why the test reads
        // announcedLength().
        qint64 announced;
    } cases[] = {
        { "two values", "Content-Length: 100\r\nContent-Length: 5000\r\n", true, -1 },
        { "the same value twice", "Content-Length: 100\r\ncontent-length: 100\r\n", false, 100 },
        { "a second that is no number", "Content-Length: 100\r\nContent-Length: 1e2\r\n", true, -1 },
        { "beyond what a float holds", "Content-Length: 20000001\r\n", false, 20000001 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("HEAD", "/v", headOnly("HTTP/1.1 200 OK\r\n" + c.lengths + "\r\n"));
        download.setUrl(server.url("/v"));
        if (c.fails) {
            EXPECT_THROW(download.RequestInformation(), DownloadFailure);
        } else {
            download.RequestInformation();
            EXPECT_EQ(download.announcedLength(), c.announced);
        }
    }
}

// A body with a length or in chunks shows where it ends. One ended by the close does not, so a
// connection cut early looks the same as a finished one; the transfer completes, but
// bodyHadOwnLength() has to tell the difference.
TEST_F(HostileAnswersTest, TheTransferSaysWhetherTheAnswerFramedItsBody)
{
    ScriptedResponse byClose;
    byClose.head = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
    byClose.body = std::string(3000, 'c');
    ScriptedResponse chunked;
    chunked.head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    chunked.body = std::string(3000, 'k');
    chunked.chunked = true;
    struct Case {
        const char* name;
        ScriptedResponse answer;
        bool framed;
    } cases[] = {
        { "a length", ScriptedResponse::ok(std::string(3000, 'l')), true },
        { "chunks", chunked, true },
        { "ended by the close", byClose, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("GET", "/v", c.answer);
        EXPECT_TRUE(fetch("/v", path()));
        // The same count in all three cases: the size lines between chunks are not counted as
        // bytes of the file.
        EXPECT_EQ(download.bytesReceived(), 3000);
        EXPECT_EQ(download.bodyHadOwnLength(), c.framed);
    }
}

TEST_F(HostileAnswersTest, TwoDifferentLengthsInTheTransfersAnswerDoNotComplete)
{
    ScriptedResponse answer;
    answer.head
        = "HTTP/1.1 200 OK\r\nContent-Length: 3000\r\nContent-Length: 5000\r\nConnection: close\r\n\r\n";
    // As long as the second length says, so the transfer could look complete by either value:
    // after 3000 bytes by the first, after 5000 by the second.
    answer.body = std::string(5000, 'v');
    server.route("GET", "/v", answer);
    // A HEAD gets an answer without any length, so the contradiction can come only from the GET.
    server.route("HEAD", "/v", headOnly("HTTP/1.1 200 OK\r\n\r\n"));
    ASSERT_TRUE(writeFile(path(), "older"));

    EXPECT_FALSE(fetch("/v", path()));

    // The whole list is compared, so any event recorded before the error would fail the test as
    // well.
    EXPECT_EQ(events.lines(), std::vector<std::string> { "error Could not read URL" });
    EXPECT_TRUE(readFile(path()) == "older") << "the old file was replaced";
}

// The limit is inclusive: 100000 bytes pass a limit of 100000. When the limit ends the transfer,
// the error event carries the text given with the request, the old file keeps its content and no
// partial file stays in the folder.
TEST_F(HostileAnswersTest, ABodyPastTheSizeLimitFailsWithTheGivenReason)
{
    ScriptedResponse unannounced;
    unannounced.head = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
    unannounced.body = std::string(100000, 'u');
    ScriptedResponse announced = ScriptedResponse::ok(std::string(100000, 'a'));
    // The head goes out with its length of 100000, then the server holds the body back from its
    // first byte.
    announced.stallAfterBodyBytes = 0;
    announced.stallFor = std::chrono::seconds(20);
    struct Case {
        const char* name;
        ScriptedResponse answer;
        qint64 limit;
        bool completes;
    } cases[] = {
        { "no length, more than the limit", unannounced, 50000, false },
        // The head alone says so: the body, held back for 20 s, is not waited for.
        { "a length above the limit", announced, 50000, false },
        { "exactly the limit", unannounced, 100000, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new component for each case, so the shorter timeouts and the recorded events stay
        // within it.
        Download fresh;
        DownloadEvents seen(fresh);
        fresh.setTimeouts(std::chrono::seconds(5), std::chrono::seconds(10));
        TransferRequest page = TransferRequest::of(server.url("/page"), path());
        page.sizeLimit = c.limit;
        page.sizeLimitText = "The page is too large";
        server.route("GET", "/page", c.answer);
        server.route("HEAD", "/page", headOnly("HTTP/1.1 200 OK\r\n\r\n"));
        ASSERT_TRUE(writeFile(path(), "older"));

        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(fresh.StartDownload(page).completed(), c.completes);

        // Half of the 20 s stall: a transfer that waited for the body could not end in time.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
        if (c.completes) {
            EXPECT_EQ(seen.lines().back(), "complete");
            EXPECT_EQ(readFile(path())->size(), 100000u);
        } else {
            EXPECT_EQ(seen.lines().back(), "error The page is too large");
            EXPECT_EQ(readFile(path()), "older");
        }
        EXPECT_THAT(entries(), ElementsAre("video.mp4"));
    }
}

// The link is there before the transfer starts. The refusal is an exception and not an ordinary
// failed result, and it leaves both the link and the file it points to as they were.
TEST_F(HostileAnswersTest, ALinkAtTheNameIsNeverWrittenThrough)
{
    const QString outside = dir.filePath(QStringLiteral("outside.txt"));
    ASSERT_TRUE(writeFile(outside, "precious"));
    ASSERT_TRUE(QFile::link(outside, dir.filePath(QStringLiteral("video.mp4"))));
    server.route("GET", "/v", ScriptedResponse::ok("hostile bytes"));

    try {
        fetch("/v", path());
        ADD_FAILURE() << "a transfer onto a link must fail";
    } catch (const DownloadFailure& failure) {
        EXPECT_THAT(failure.what(), HasSubstr("symbolic link"));
    }

    EXPECT_EQ(readFile(outside), "precious");
    EXPECT_EQ(QFile::symLinkTarget(dir.filePath(QStringLiteral("video.mp4"))), outside);
    EXPECT_THAT(entries(), UnorderedElementsAre("outside.txt", "video.mp4"));
}

TEST_F(HostileAnswersTest, ALinkPlantedDuringTheTransferIsReplacedNotFollowed)
{
    const QString outside = dir.filePath(QStringLiteral("outside.txt"));
    ASSERT_TRUE(writeFile(outside, "precious"));
    server.route("GET", "/v", ScriptedResponse::ok(std::string(10000, 'v')));
    bool planted = false;
    // Plants the link at the first progress, when the transfer is already under way. QFile::link
    // does not overwrite, so it succeeds only while nothing has the final name yet; until it does,
    // each later progress tries again.
    events.onProgress = [&](qint64) {
        if (!planted)
            planted = QFile::link(outside, dir.filePath(QStringLiteral("video.mp4")));
    };

    EXPECT_TRUE(fetch("/v", path()));

    // Without this the checks below would also pass for a transfer during which no link was ever
    // made.
    ASSERT_TRUE(planted);
    EXPECT_EQ(readFile(outside), "precious");
    // The target is empty for anything that is not a link, so an ordinary file now stands where
    // the link was.
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("video.mp4"))).symLinkTarget().isEmpty());
    EXPECT_EQ(readFile(path()), std::string(10000, 'v'));
}

// A held transfer reports completion while the old file is still in place; only commitLocalFile()
// puts the new one there.
TEST_F(HostileAnswersTest, AHeldFileWaitsForTheOwnersWord)
{
    server.route("GET", "/v", ScriptedResponse::ok("new video"));
    TransferRequest held;
    held.holdCompletedFile = true;
    struct Case {
        const char* name;
        std::function<void()> decide;
        std::string after;
    } cases[] = {
        { "committed", [&] { download.commitLocalFile(); }, "new video" },
        { "discarded", [&] { download.discardLocalFile(); }, "older" },
        { "left undecided until the next transfer",
            [&] {
                // Starting another transfer drops the file still held from the first, and the
                // discard then drops the second. Neither "video.mp4" nor "other.mp4" gets new
                // content.
                fetch("/v", path("other.mp4"), held);
                download.discardLocalFile();
            },
            "older" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(path(), "older"));
        // Stays empty if the completion signal never comes, which fails the comparison with
        // "older" too.
        std::optional<std::string> atCompletion;
        const auto connection = QObject::connect(
            &download, &Download::DownloadComplete, &download, [&] { atCompletion = readFile(path()); });

        EXPECT_TRUE(fetch("/v", path(), held));
        // The slot writes to a variable of this pass of the loop, and the last case starts another
        // transfer in its decision, so the connection has to end first.
        QObject::disconnect(connection);
        EXPECT_EQ(atCompletion, "older") << "the owner decides after the transfer";
        c.decide();

        EXPECT_EQ(readFile(path()), c.after);
        EXPECT_THAT(entries(), ElementsAre("video.mp4"));
    }
    EXPECT_THROW(download.commitLocalFile(), DownloadFailure) << "nothing waits any more";
}

TEST_F(HostileAnswersTest, AWriteThatFailsLeavesTheOldFile)
{
    // A limit on the size of files stands in for a full disk: writes past it fail.
    struct rlimit before { };
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error the component can report, so it has to be set before the limit is
    // lowered.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    // Only the soft limit goes down, to 2 MiB, so an ordinary user can raise it again afterwards.
    // The body of 8 MiB below is sure to run into it.
    small.rlim_cur = 2 << 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    server.route("GET", "/v", ScriptedResponse::ok(std::string(8 << 20, 'v')));
    ASSERT_TRUE(writeFile(path(), "older"));

    // A check that lets the test go on after a failure, because the limit holds for the whole
    // process and has to be lifted below.
    EXPECT_THROW(fetch("/v", path()), DownloadFailure);

    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(readFile(path()), "older");
    EXPECT_THAT(entries(), ElementsAre("video.mp4"));
}

} // namespace
