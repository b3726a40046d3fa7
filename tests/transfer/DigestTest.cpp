// The digest of the whole file that a server sends: read from its answer, and a
// file that does not match it is fetched again once, then fails; it is never
// called complete.

#include "tests/support/LoopbackServer.h"
#include "tests/support/NginxServer.h"
#include "tests/support/PatternBytes.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestFiles.h"
#include "tests/transfer/DownloadEvents.h"
#include "transfer/Download.h"
#include "transfer/files/FileDigest.h"
#include "transfer/files/PartFile.h"
#include "transfer/http/RawHeaders.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// Another seed gives a body of the same length with other bytes, so a check of the size alone
// can't tell a spoiled file from the right one.
std::string bodyOf(std::size_t size, int seed = 0)
{
    return patternBytes(size, static_cast<std::size_t>(seed));
}

// Gives the text form used in the headers. The view only points at the bytes, which is enough
// because the hash is finished before the call returns.
std::string base64Digest(const std::string& bytes, QCryptographicHash::Algorithm algorithm)
{
    return QCryptographicHash::hash(QByteArrayView(bytes.data(), qsizetype(bytes.size())), algorithm)
        .toBase64()
        .toStdString();
}

std::string sha256(const std::string& bytes)
{
    return base64Digest(bytes, QCryptographicHash::Sha256);
}

// Takes any header line, not only a digest; a test passes an unrelated one to get the same answer
// without a digest.
ScriptedResponse withDigest(const std::string& body, const std::string& digestLine)
{
    return ScriptedResponse::status("HTTP/1.1 200 OK", body, { "Content-Type: video/mp4", digestLine });
}

// Holds one Download with its recorder, a folder for its file and a server. Tests that need
// another server still use this folder and path().
class DigestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // With a single connection, each attempt at a file is one GET, so the tests can count
        // attempts by counting requests.
        download.setConnectionLimit(1);
    }
    std::string path() const { return dir.filePath(QStringLiteral("video.mp4")).toStdString(); }
    // A transfer that keeps its part, as a video's does.
    TransferRequest keepingParts(const std::string& url) const
    {
        TransferRequest request = TransferRequest::of(url, path());
        request.keepParts = true;
        return request;
    }
    // Asks about the file first, then transfers it with parts kept. Returns true only for a
    // completed transfer; a cancel and a failure both give false, and the events tell them apart.
    bool fetch(const std::string& url)
    {
        download.RequestInformation(TransferRequest::of(url));
        return download.StartDownload(keepingParts(url)).completed();
    }

    QTemporaryDir dir;
    LoopbackServer server;
    Download download;
    DownloadEvents events { download };
};

} // namespace

// Needs no server: it builds heads as text and looks only at which digest is picked from them.
TEST(FileDigestTest, TakesTheStrongestWholeFileDigestOfAnAnswer)
{
    const std::string file = "the file";
    const std::string s256 = sha256(file);
    const std::string s512 = base64Digest(file, QCryptographicHash::Sha512);
    // A description of nullopt means that no digest may be taken from the head. One case puts a
    // sha-256 value under the name sha-512: 32 bytes where 64 are due, so it is refused. With
    // status 206, Content-Digest covers only the piece sent, while Repr-Digest still covers the
    // whole file.
    struct Case {
        const char* name;
        long status;
        std::string head;
        std::optional<std::string> description;
    } cases[] = {
        { "Repr-Digest sha-256", 200, "Repr-Digest: sha-256=:" + s256 + ":", "Repr-Digest sha-256" },
        { "sha-512 before sha-256", 200, "Repr-Digest: sha-256=:" + s256 + ":, sha-512=:" + s512 + ":",
            "Repr-Digest sha-512" },
        { "a parameter after it", 200, "Repr-Digest: sha-256=:" + s256 + ":;x=1", "Repr-Digest sha-256" },
        { "Content-Digest of a whole answer", 200, "Content-Digest: sha-512=:" + s512 + ":",
            "Content-Digest sha-512" },
        { "Content-Digest of a range is not the file's", 206, "Content-Digest: sha-256=:" + s256 + ":",
            std::nullopt },
        { "Repr-Digest of a range is the file's", 206, "Repr-Digest: sha-256=:" + s256 + ":",
            "Repr-Digest sha-256" },
        { "Digest, the older form", 200, "Digest: SHA-256=" + s256, "Digest sha-256" },
        { "Digest with another first", 200, "Digest: MD5=HUXZLQLMuI/KZ5KDcJPcOA==, sha-512=" + s512,
            "Digest sha-512" },
        { "Repr-Digest before Digest", 200,
            "Digest: SHA-256=" + s256 + "\r\nRepr-Digest: sha-512=:" + s512 + ":", "Repr-Digest sha-512" },
        { "only an unknown kind", 200, "Repr-Digest: md5=:HUXZLQLMuI/KZ5KDcJPcOA==:", std::nullopt },
        { "not base64", 200, "Repr-Digest: sha-256=:not*base64:", std::nullopt },
        { "too short for its kind", 200, "Repr-Digest: sha-512=:" + s256 + ":", std::nullopt },
        { "no colons round it", 200, "Repr-Digest: sha-256=" + s256, std::nullopt },
        { "an error answer", 404, "Repr-Digest: sha-256=:" + s256 + ":", std::nullopt },
        { "an encoded answer", 200, "Content-Encoding: gzip\r\nRepr-Digest: sha-256=:" + s256 + ":",
            std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case with two header fields carries the line break between them in its own text, so
        // both land in the same head.
        const RawHeaders head("HTTP/1.1 " + std::to_string(c.status) + " X\r\n" + c.head + "\r\n\r\n");
        const auto digest = FileDigest::fromHead(head, c.status);
        // Has to come before the values are read: a mismatch stops here, so neither optional is
        // read while empty.
        ASSERT_EQ(digest.has_value(), c.description.has_value());
        if (!digest)
            continue;
        EXPECT_EQ(digest->description, *c.description);
        // The last three characters of the description give the algorithm: "Repr-Digest sha-512"
        // leads to Sha512, and the sha-256 descriptions to Sha256.
        const auto algorithm
            = c.description->ends_with("512") ? QCryptographicHash::Sha512 : QCryptographicHash::Sha256;
        // expected holds the decoded bytes of the hash, not its base64 text.
        EXPECT_EQ(digest->expected, QCryptographicHash::hash(QByteArray::fromStdString(file), algorithm));
    }
}

TEST_F(DigestTest, AFileIsCompleteOnlyWhenItHasItsServersDigest)
{
    const std::string body = bodyOf(200'000);
    const std::string other = bodyOf(200'000, 1);
    // answers are handed out in turn to the GET requests. The last case has one answer for two
    // GETs, so both attempts receive the wrong bytes. gets is 2 where the first file did not
    // match: one repetition, then the transfer gives up.
    struct Case {
        const char* name;
        std::vector<ScriptedResponse> answers;
        bool complete;
        std::size_t gets;
    } cases[] = {
        { "the digest holds", { withDigest(body, "Repr-Digest: sha-256=:" + sha256(body) + ":") }, true, 1 },
        { "the older Digest holds", { withDigest(body, "Digest: SHA-256=" + sha256(body)) }, true, 1 },
        { "spoiled once, whole the next time",
            { withDigest(other, "Repr-Digest: sha-256=:" + sha256(body) + ":"),
                withDigest(body, "Repr-Digest: sha-256=:" + sha256(body) + ":") },
            true, 2 },
        { "never the file", { withDigest(other, "Content-Digest: sha-256=:" + sha256(body) + ":") }, false,
            2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A server for each case, so that its count of GET requests starts at zero.
        LoopbackServer serving;
        // The HEAD answer carries no digest, so the check can only work from the head of the GET
        // answer.
        ScriptedResponse head = withDigest(body, "X-Nothing: here");
        head.body.clear();
        serving.route("HEAD", "/v", head);
        serving.routeInTurn("GET", "/v", c.answers);
        // The folder is shared by the cases. A file left by an earlier one would break the check
        // for an empty folder in the failing case.
        QFile::remove(QString::fromStdString(path()));

        EXPECT_EQ(fetch(serving.url("/v")), c.complete);

        EXPECT_EQ(serving.requestCount("GET"), c.gets);
        if (c.complete) {
            EXPECT_TRUE(readFile(path()) == body);
            EXPECT_EQ(events.lines().back(), "complete");
        } else {
            EXPECT_EQ(events.lines().back(), "error Could not read URL");
            EXPECT_THAT(download.failureDetail(),
                HasSubstr("the file is not the one the server's Content-Digest sha-256 describes"));
            // fetch asks to keep parts, yet bytes that failed their digest must go: a later run
            // would continue from them and fail in the same way.
            EXPECT_THAT(folderEntries(dir.path()), IsEmpty()) << "neither the file nor a part";
        }
    }
}

// A file continued from a part is read again for its digest, which takes a while for a large one: a
// cancel that comes meanwhile stops the check, and the bytes stay for the next run.
TEST_F(DigestTest, ACancelDuringTheCheckOfAContinuedFileStopsIt)
{
    const std::size_t total = 8u << 20;
    const std::size_t kept = 100'000;
    const std::string body = bodyOf(total);
    const std::string digest = "Repr-Digest: sha-256=:" + sha256(body) + ":";
    // A range can be asked for because of Accept-Ranges, and the ETag ties the kept bytes to the
    // same version of the file.
    const ScriptedResponse file = ScriptedResponse::status(
        "HTTP/1.1 200 OK", body, { "Accept-Ranges: bytes", "ETag: \"v1\"", digest });
    ScriptedResponse head = file;
    head.body.clear();
    server.route("HEAD", "/v", head);
    ScriptedResponse cut = file;
    cut.closeAfterBodyBytes = kept;
    ScriptedResponse rest = file;
    rest.servesRanges = true;
    // The first GET is cut after 100000 bytes; the second gets an answer that can begin in the
    // middle of the file.
    server.routeInTurn("GET", "/v", { cut, rest });
    // This run is meant to fail. It leaves the part that the next run continues, so the test stops
    // here if either check fails.
    ASSERT_FALSE(fetch(server.url("/v")));
    ASSERT_EQ(partfile::partSize(path()), qint64(kept));

    // From the last progress event on, every pass of the event loop asks to cancel.
    QTimer cancelling;
    // An interval of 0 fires whenever the event loop runs. The cancel thus comes from outside the
    // progress event, and takes effect only if the check lets the loop run.
    cancelling.setInterval(0);
    QObject::connect(&cancelling, &QTimer::timeout, &download, [this] { download.CancelDownload(); });
    int full = 0;
    events.onProgress = [&](qint64 percent) {
        // The full percentage is reported again after the last bytes, so the timer waits for the
        // second 100. The counter sees only this run, since the callback was set after the first
        // one ended.
        if (percent == 100 && ++full == 2)
            cancelling.start();
    };
    EXPECT_FALSE(fetch(server.url("/v")));
    cancelling.stop();

    // The position counts the kept bytes too: 8388608, not the 8288608 that this run fetched.
    EXPECT_EQ(events.lines().back(), "cancelled " + std::to_string(total));
    EXPECT_FALSE(readFile(path())) << "an unchecked file never takes the name";
    EXPECT_EQ(partfile::partSize(path()), qint64(total)) << "the bytes stay";
}

TEST_F(DigestTest, NginxsDigestIsCheckedOverSeveralConnections)
{
    ScopedEnvironment environment;
    // Leaves SSL_CERT_FILE, set below, as the only one of these variables that names certificates.
    for (const char* name : { "CURL_CA_BUNDLE", "SSL_CERT_DIR" })
        environment.unset(name);
    QTemporaryDir served;
    ASSERT_TRUE(served.isValid());
    // 3145733 bytes: the 5 odd bytes keep the size from being a multiple of the 64 KiB minimum
    // piece, so the pieces can't all be equal.
    const std::string body = bodyOf(3 * 1024 * 1024 + 5);
    ASSERT_TRUE(writeFile(served.filePath(QStringLiteral("clip.mp4")), QByteArray::fromStdString(body)));
    // Short waits and small pieces let more connections join while this rather small file is still
    // arriving.
    ConnectionTuning quick;
    quick.firstLook = std::chrono::milliseconds(50);
    quick.worthAdding = std::chrono::milliseconds(0);
    quick.measureFor = std::chrono::milliseconds(100);
    quick.minPiece = 64 * 1024;
    for (const bool right : { true, false }) {
        SCOPED_TRACE(right ? "the right digest" : "a wrong digest");
        NginxSetup setup;
        setup.folder = served.path();
        // nginx applies its rate limit to each connection, so one alone would need about 1.6 s for
        // the file. That leaves time and reason to add others.
        setup.limitRate = 2'000'000;
        // The wrong digest is that of the body with one more byte. It is well formed and of the
        // right length, so only the comparison with the received file can refuse it. nginx adds
        // the header to 206 answers as well, so the pieces carry it too.
        setup.extraServerLines
            = "add_header Repr-Digest \"sha-256=:" + sha256(right ? body : body + "x") + ":\";";
        NginxServer nginx(setup);
        ASSERT_TRUE(nginx.isRunning()) << nginx.problem();
        // Set before the Download below is made, so that it accepts the certificate of this
        // round's server.
        environment.set("SSL_CERT_FILE", nginx.certificateFile());
        Download spread;
        spread.setConnectionLimit(8);
        spread.setConnectionTuning(quick);
        spread.RequestInformation(TransferRequest::of(nginx.url("/clip.mp4")));

        EXPECT_EQ(spread.StartDownload(keepingParts(nginx.url("/clip.mp4"))).completed(), right)
            << spread.failureDetail();

        if (right) {
            EXPECT_TRUE(readFile(path()) == body);
            // How many connections join depends on timing, so only more than one is required.
            // Without this check the digest might have been tested on a file that came in one
            // piece.
            EXPECT_GT(spread.connectionsUsed(), 1);
            // The next round expects an empty folder after its failure.
            QFile::remove(QString::fromStdString(path()));
        } else {
            EXPECT_THAT(spread.failureDetail(), HasSubstr("Repr-Digest sha-256"));
            EXPECT_THAT(folderEntries(dir.path()), IsEmpty());
        }
    }
}
