// How the component reads what servers send beyond the plain case: compressed
// answers, a drip too slow to wait for, and the reasons it gives for an address
// that cannot be opened.

#include "tests/support/Compressed.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestFiles.h"
#include "tests/transfer/DownloadEvents.h"
#include "transfer/Download.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Bytes from 0 to 250, so the content includes zeros and values beyond ASCII. The i / 97 term
// shifts the sequence every 97 bytes: index 97 gives (3007 + 1) % 251 = 247.
std::string patterned(std::size_t size)
{
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>((i * 31 + i / 97) % 251);
    return body;
}

// The body must already be in the given coding; nothing is compressed here. That lets a test name
// a coding that the bytes do not match.
ScriptedResponse encoded(const std::string& coding, const std::string& body)
{
    return ScriptedResponse::status(
        "HTTP/1.1 200 OK", body, { "Content-Type: video/mp4", "Content-Encoding: " + coding });
}

class AnswersFromServersTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a folder.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        download.setTimeouts(2s, 10s);
    }

    std::string path() const { return dir.filePath(QStringLiteral("video.mp4")).toStdString(); }
    // asked: what else the transfer is asked.
    bool fetch(const std::string& target, TransferRequest asked = {})
    {
        asked.url = server.url(target);
        asked.localFile = path();
        return download.StartDownload(asked).completed();
    }
    static TransferRequest compressed(bool accept)
    {
        TransferRequest asked;
        asked.acceptCompressed = accept;
        return asked;
    }
    std::vector<std::string> entries() const { return folderEntries(dir.path()); }

    LoopbackServer server;
    QTemporaryDir dir;
    Download download;
    // Declared after download because it is built from it; it is also destroyed first.
    DownloadEvents events { download };
};

TEST_F(AnswersFromServersTest, AVideoAndItsHeadAreAskedForUncompressedAPageMayComeCompressed)
{
    server.route("*", "/v", ScriptedResponse::ok("video", "video/mp4"));
    download.setUrl(server.url("/v"));
    download.RequestInformation();
    ASSERT_TRUE(fetch("/v"));
    ASSERT_TRUE(fetch("/v", compressed(true)));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "HEAD");
    EXPECT_EQ(requests[0].header("Accept-Encoding"), "identity");
    EXPECT_EQ(requests[1].header("Accept-Encoding"), "identity");
    EXPECT_EQ(requests[2].header("Accept-Encoding"), "gzip, deflate");
}

// A server that compresses what it was asked to send as stored: the file is the
// decoded bytes, or the transfer fails; the compressed bytes are never the video.
TEST_F(AnswersFromServersTest, AnEncodedAnswerIsDecodedOrFails)
{
    const std::string video = patterned(50000);
    struct Case {
        const char* name;
        bool compressedAsked;
        ScriptedResponse answer;
        std::optional<std::string> saved;
    } cases[] = {
        { "a video in gzip", false, encoded("gzip", gzipOf(video)), video },
        { "a video in deflate", false, encoded("deflate", zlibOf(video)), video },
        { "a page in gzip", true, encoded("gzip", gzipOf(video)), video },
        { "a coding nobody knows", false, encoded("x-squeeze", "squeezed bytes"), std::nullopt },
        { "gzip that is no gzip", false, encoded("gzip", "plain bytes, not compressed"), std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(QString::fromStdString(path()));
        server.route("GET", "/v", c.answer);
        const bool completed = fetch("/v", compressed(c.compressedAsked));
        EXPECT_EQ(completed, c.saved.has_value());
        const std::optional<std::string> saved = readFile(path());
        // Compared as a truth, so that a failure does not print 50,000 bytes.
        EXPECT_TRUE(saved == c.saved) << "saved " << (saved ? saved->size() : 0) << " bytes";
        if (!c.saved) {
            EXPECT_EQ(events.lines().back(), "error Could not read URL");
            EXPECT_THAT(download.failureDetail(), HasSubstr("malformed answer"));
            EXPECT_TRUE(entries().empty()) << "no temporary file left";
        }
    }
}

// The same, as a video's transfer is asked for: after a HEAD that describes the file as stored,
// into a part, on one connection or several. The coded body's length is not the file's: the
// file is the decoded bytes, whose length is the one the HEAD announced, and no attempt is
// taken for one that ended short.
TEST_F(AnswersFromServersTest, AVideoCompressedAgainstItsHeadIsSavedDecoded)
{
    const std::string video = patterned(600000);
    ScriptedResponse head;
    head.head = "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nAccept-Ranges: bytes\r\nETag: \"c1\"\r\n"
                "Content-Length: "
        + std::to_string(video.size()) + "\r\n\r\n";
    ScriptedResponse answer = encoded("gzip", gzipOf(video));
    answer.head.insert(answer.head.find("\r\n") + 2, "Accept-Ranges: bytes\r\nETag: \"c1\"\r\n");
    server.route("HEAD", "/v", head);
    server.route("GET", "/v", answer);
    for (const int connections : { 1, 8 }) {
        SCOPED_TRACE(connections);
        QFile::remove(QString::fromStdString(path()));
        download.setConnectionLimit(connections);
        download.RequestInformation(TransferRequest::of(server.url("/v")));
        TransferRequest asked = TransferRequest::of(server.url("/v"), path());
        asked.keepParts = true;
        asked.sourceAddress = "http://videos.example/watch?v=1";
        const std::size_t before = server.requests().size();

        EXPECT_TRUE(download.StartDownload(asked).completed()) << download.failureDetail();

        EXPECT_TRUE(readFile(path()) == video) << "the decoded bytes";
        EXPECT_EQ(download.bodyLength(), qint64(video.size()));
        EXPECT_EQ(download.announcedLength(), qint64(video.size()));
        EXPECT_EQ(server.requests().size(), before + 1) << "one GET";
        EXPECT_THAT(entries(), ElementsAre("video.mp4"));
    }
}

// A small compressed answer that decodes to more than the limit is cut off by it.
TEST_F(AnswersFromServersTest, APageThatInflatesPastTheSizeLimitFails)
{
    server.route("GET", "/v", encoded("gzip", gzipOf(std::string(40 << 20, '\0'))));
    TransferRequest page = compressed(true);
    page.sizeLimit = 32 << 20;
    page.sizeLimitText = "The page is larger than 32 MiB";

    EXPECT_FALSE(fetch("/v", page));

    EXPECT_EQ(events.lines().back(), "error The page is larger than 32 MiB");
    EXPECT_TRUE(entries().empty());
}

// Every byte resets the stall limit; the low-speed limit catches a server that
// sends just enough to pass it.
TEST_F(AnswersFromServersTest, ADripUnderTheLowSpeedLimitFails)
{
    ScriptedResponse drip = ScriptedResponse::ok(patterned(4000), "video/mp4");
    // After 100 of the 4000 bytes the server pauses for 8 s, which leaves the rate far below 1000
    // bytes a second for longer than the 1 s allowed.
    drip.stallAfterBodyBytes = 100;
    drip.stallFor = 8s;
    server.route("GET", "/v", drip);
    download.setLowSpeedLimit(1000, 1s);

    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(fetch("/v"));

    // Below both the 8 s pause and the 10 s given in SetUp, so neither of them can have been what
    // ended the transfer.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 6s);
    EXPECT_EQ(events.lines().back(), "error Could not read URL");
    EXPECT_EQ(download.failureDetail(), "the server sent less than 1000 bytes a second for 1 s");
    EXPECT_FALSE(readFile(path()));
}

TEST_F(AnswersFromServersTest, AnAddressThatCannotBeOpenedSaysWhy)
{
    ScriptedResponse negative;
    negative.head = "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n";
    ScriptedResponse hugeLine;
    hugeLine.head
        = "HTTP/1.1 200 OK\r\nX-Long: " + std::string(1 << 20, 'x') + "\r\nContent-Length: 1\r\n\r\n";
    hugeLine.body = "x";
    struct Case {
        const char* name;
        ScriptedResponse answer;
        std::string detail;
    } cases[] = {
        { "a redirect loop", ScriptedResponse::redirect("/v"), "too many redirects" },
        { "a redirect to file://", ScriptedResponse::redirect("file:///etc/passwd"),
            "a redirect to an address that is not http or https" },
        { "a redirect to ftp://", ScriptedResponse::redirect("ftp://127.0.0.1/x"),
            "a redirect to an address that is not http or https" },
        { "a redirect to gopher://", ScriptedResponse::redirect("gopher://127.0.0.1/x"),
            "a redirect to an address that is not http or https" },
        { "a redirect to dict://", ScriptedResponse::redirect("dict://127.0.0.1/x"),
            "a redirect to an address that is not http or https" },
        { "a negative length", negative, "a malformed answer" },
        { "a header line of 1 MiB", hugeLine, "a malformed answer" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("GET", "/v", c.answer);
        EXPECT_FALSE(fetch("/v"));
        EXPECT_EQ(events.lines().back(), "error Could not find URL");
        EXPECT_THAT(download.failureDetail(), HasSubstr(c.detail));
    }
    download.setUrl("ftp://127.0.0.1/x");
    EXPECT_FALSE(download.StartDownload());
    EXPECT_EQ(download.failureDetail(), "the address is not an http or https address");
}

} // namespace
