/*
 * Checks what a download learns about a remote file before any of it is transferred: whether it
 * exists, its date, length, name and type. Most tests script the raw answer of a server on the
 * loopback address, let the fixture's download ask for a URL and compare the five facts it then
 * reports. The server records each request, so tests also check the method, target, headers and
 * number of requests. Later tests cover answers that end in an exception, cancelling while the
 * server is silent, and the request that a first transfer makes by itself. Loops reuse one
 * download, so a fact left over from the previous case would show up in the next one.
 */
#include "tests/support/LoopbackServer.h"
#include "tests/support/RawListener.h"
#include "tests/transfer/DownloadEvents.h"
#include "transfer/Download.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The expected answers of the five getters. Without a header to read, the date is "Not Available",
// the size is -1 and the name and type are empty.
struct Facts {
    bool exists;
    std::string lastModified;
    // A float holds whole numbers exactly only up to 2^24 = 16777216. Above that it steps by two,
    // so a Content-Length of 20000001 is expected back as 20000000.
    float size;
    std::string name;
    std::string type;
};

// Uses EXPECT rather than ASSERT, so one run reports every fact that differs. The caller's
// SCOPED_TRACE names the case, since the failing line is the same for all of them.
void expectFacts(const Download& download, const Facts& facts)
{
    EXPECT_EQ(download.FileExists(), facts.exists);
    EXPECT_EQ(download.LastModified(), facts.lastModified);
    EXPECT_EQ(download.FileSize(), facts.size);
    EXPECT_EQ(download.RemoteFileName(), facts.name);
    EXPECT_EQ(download.RemoteFileType(), facts.type);
}

// The head is given as raw text, so it must carry its own status line, CR LF line ends and closing
// blank line. This lets a test send heads that are odd on purpose.
ScriptedResponse headOnly(std::string head)
{
    ScriptedResponse response;
    response.head = std::move(head);
    return response;
}

// A head of exactly size bytes: the status line, filler header lines, then the facts.
std::string headOfSize(const std::string& statusLine, std::size_t size)
{
    const std::string facts = "Content-Length: 4321\r\nContent-Type: video/mp4\r\n\r\n";
    std::string head = statusLine + "\r\n";
    // For "HTTP/1.1 200 OK" this is 17 + 49 = 66 bytes, so a head of 1023 bytes needs 957 bytes of
    // filler: eleven lines of 80 and one of 77.
    const std::size_t fixed = head.size() + facts.size();
    // The subtraction is unsigned, so size must not be below fixed. It has to equal fixed or
    // exceed it by at least 9, because a filler line cannot be shorter than its own 9 fixed bytes.
    std::size_t fill = size - fixed;
    while (fill > 0) {
        // "X-Pad: " + letters + CR LF, at least 10 bytes a line.
        std::size_t line = std::min<std::size_t>(fill, 80);
        // Keeps the last line from becoming too short to write. With 85 bytes left, a line of 80
        // would leave 5; taking 75 instead leaves exactly 10 for the next line.
        if (fill - line != 0 && fill - line < 10)
            line = fill - 10;
        // "X-Pad: " takes 7 bytes and CR LF takes 2, so line - 9 letters make the whole line
        // exactly line bytes long.
        head += "X-Pad: " + std::string(line - 9, 'p') + "\r\n";
        fill -= line;
    }
    return head + facts;
}

class RequestInformationTest : public ::testing::Test {
protected:
    // Sets the address and asks at once. An exception from the request passes through to the test.
    void ask(const std::string& url)
    {
        download.setUrl(url);
        download.RequestInformation();
    }

    LoopbackServer server;
    QTemporaryDir files;
    Download download;
    // Must stay declared after download: members are built in order of declaration, and this one
    // is built from the download.
    DownloadEvents events { download };
};

TEST_F(RequestInformationTest, ReadsTheFactsFromTheHeaderBlock)
{
    // Also the expected result for 403 and 500: those statuses do not say that the file is
    // missing, so it still counts as existing. In this table only 404 and 410 make it missing,
    // whatever their reason phrase or HTTP version.
    const Facts none { true, "Not Available", -1, "", "" };
    struct Case {
        const char* name;
        std::string head;
        Facts facts;
    } cases[] = {
        { "everything",
            "HTTP/1.1 200 OK\r\nLast-Modified: Tue, 01 Feb 2022 10:00:00 GMT\r\nContent-Length: 1234\r\n"
            "Content-Type: video/x-flv\r\nContent-Disposition: attachment; filename=\"clip one.flv\"; "
            "size=1\r\n\r\n",
            { true, "Tue, 01 Feb 2022 10:00:00 GMT", 1234, "clip one.flv", "x-flv" } },
        { "nothing", "HTTP/1.1 200 OK\r\n\r\n", none },
        { "names in any case",
            "HTTP/1.1 200 OK\r\nLAST-MODIFIED: yesterday\r\ncontent-length: 7\r\ncontent-type: Video/MP4\r\n"
            "content-disposition: inline; FILENAME=a.mp4\r\n\r\n",
            { true, "yesterday", 7, "a.mp4", "MP4" } },
        { "float keeps 24 bits", "HTTP/1.1 200 OK\r\nContent-Length: 20000001\r\n\r\n",
            { true, "Not Available", 20000000.0F, "", "" } },
        { "type without a slash", "HTTP/1.1 200 OK\r\nContent-Type: flv\r\n\r\n",
            { true, "Not Available", -1, "", "flv" } },
        { "type after its first slash", "HTTP/1.1 200 OK\r\nContent-Type: a/b/c; q=1\r\n\r\n",
            { true, "Not Available", -1, "", "b/c; q=1" } },
        { "no blank after the colon",
            "HTTP/1.1 200 OK\r\nLast-Modified:today\r\nContent-Length:500\r\nContent-Type:video/mp4\r\n\r\n",
            none },
        { "name searched anywhere", "HTTP/1.1 200 OK\r\nX-Note: filename=odd.flv\r\n\r\n",
            { true, "Not Available", -1, "odd.flv", "" } },
        { "HTTP/1.1 404 Not Found, its error page's length not taken",
            "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\n", { false, "Not Available", -1, "", "" } },
        { "HTTP/1.1 404 File Not Found", "HTTP/1.1 404 File Not Found\r\n\r\n",
            { false, "Not Available", -1, "", "" } },
        { "HTTP/1.1 404 NOT FOUND", "HTTP/1.1 404 NOT FOUND\r\n\r\n",
            { false, "Not Available", -1, "", "" } },
        { "HTTP/1.0 404 Not Found", "HTTP/1.0 404 Not Found\r\n\r\n",
            { false, "Not Available", -1, "", "" } },
        { "HTTP/1.1 404 Gone Away", "HTTP/1.1 404 Gone Away\r\n\r\n",
            { false, "Not Available", -1, "", "" } },
        { "HTTP/1.0 410 Gone", "HTTP/1.0 410 Gone\r\n\r\n", { false, "Not Available", -1, "", "" } },
        { "HTTP/1.1 410 No Longer Here", "HTTP/1.1 410 No Longer Here\r\n\r\n",
            { false, "Not Available", -1, "", "" } },
        { "403", "HTTP/1.1 403 Forbidden\r\n\r\n", none },
        { "500", "HTTP/1.1 500 Internal Server Error\r\n\r\n", none },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same path gets a new answer for each case, so the URL stays equal while the facts
        // change. "nothing" directly follows "everything" and must not inherit its length of 1234.
        server.route("HEAD", "/video.flv", headOnly(c.head));
        ask(server.url("/video.flv"));
        expectFacts(download, c.facts);
    }
    EXPECT_TRUE(events.lines().empty()) << "the request raises no events";
}

TEST_F(RequestInformationTest, AsksWithAnHttp11HeadRequestWhoseConnectionServesTheTransfer)
{
    ServedFile file;
    file.body = std::string(70'000, 'v');
    server.serveFile("/v?id=7", file);

    ask(server.url("/v?id=7"));
    EXPECT_EQ(download.FileSize(), 70'000.0f);
    EXPECT_TRUE(download.rangesOffered());
    // With a single connection the whole body comes in one GET, which makes the exact request
    // count below possible.
    download.setConnectionLimit(1);
    download.setLocalFile(QDir(files.path()).filePath(QStringLiteral("v.mp4")).toStdString());
    EXPECT_TRUE(download.StartDownload());

    const auto requests = server.requests();
    // Two requests in all: the transfer uses the facts already known and sends no second HEAD.
    // ASSERT stops the test here because the lines below index both entries.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "HEAD");
    EXPECT_EQ(requests[0].target, "/v?id=7");
    EXPECT_EQ(requests[0].version, "HTTP/1.1");
    EXPECT_EQ(requests[0].header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 5.0; Windows NT; DigExt)");
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].version, "HTTP/1.1");
    EXPECT_EQ(requests[1].connection, requests[0].connection) << "the HEAD's connection was kept";
}

TEST_F(RequestInformationTest, AServerThatRefusesHeadIsAskedWithAGetWhoseHeadGivesTheFacts)
{
    const std::string body(100'000, 'f');
    // At the rate set below, these 100000 bytes take about a tenth of a second to send.
    ScriptedResponse file = ScriptedResponse::status("HTTP/1.1 200 OK", body,
        { "Content-Type: video/x-flv", "Content-Disposition: attachment; filename=\"real.flv\"",
            "Last-Modified: Tue, 01 Feb 2022 10:00:00 GMT", "Accept-Ranges: bytes" });
    // Slow enough that the whole body cannot have gone out before the GET ends.
    file.bytesPerSecond = 1'000'000;
    struct Case {
        const char* name;
        std::string headStatus;
    } cases[] = {
        { "405", "HTTP/1.1 405 Method Not Allowed" },
        { "403", "HTTP/1.1 403 Forbidden" },
        { "501", "HTTP/1.1 501 Not Implemented" },
        { "503, again and again", "HTTP/1.1 503 Service Unavailable" },
    };
    // Were the HEAD's 503 waited out, the retries would take half a minute.
    download.setRetryPolicy(RetryPolicy::standard());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case starts the request and byte counts from zero.
        LoopbackServer refusing;
        // The refusal carries a length of its own, 5 bytes, and the name error.html. Either one
        // showing up in the facts would mean they were read from the error page.
        refusing.route("HEAD", "/v.flv",
            ScriptedResponse::status(
                c.headStatus, "nope!", { "Content-Disposition: inline; filename=error.html" }));
        refusing.route("GET", "/v.flv", file);

        ask(refusing.url("/v.flv"));

        expectFacts(download, { true, "Tue, 01 Feb 2022 10:00:00 GMT", 100'000, "real.flv", "x-flv" });
        EXPECT_EQ(download.announcedLength(), 100'000);
        EXPECT_TRUE(download.rangesOffered());
        // The status reported is that of the GET which gave the facts, not that of the refused
        // HEAD.
        EXPECT_EQ(download.informationStatus(), 200);
        EXPECT_EQ(refusing.requestCount("HEAD"), 1u);
        EXPECT_EQ(refusing.requestCount("GET"), 1u);

        // A HEAD made beside, with the same answer, comes to the same facts.
        Download beside;
        // Hands over the head and status of a HEAD as if it had been made elsewhere. Since the
        // status is a refusal, this download sends its own GET, which brings the GET count to two
        // while the HEAD count stays at one.
        beside.useInformation(TransferRequest::of(refusing.url("/v.flv")),
            "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 5\r\n\r\n", 405);
        expectFacts(beside, { true, "Tue, 01 Feb 2022 10:00:00 GMT", 100'000, "real.flv", "x-flv" });
        EXPECT_EQ(refusing.requestCount("HEAD"), 1u) << "the refused HEAD is not asked again";
        EXPECT_EQ(refusing.requestCount("GET"), 2u);
        // The count covers both GETs. Read to the end they would have sent 200000 bytes, so a
        // total below 100000 shows that they were broken off.
        EXPECT_LT(refusing.bodyBytesSent(), body.size()) << "each GET ended with its head";
    }
}

TEST_F(RequestInformationTest, AnErrorAnswerGivesNoLengthOrNameOfItsErrorPage)
{
    for (const char* status : { "HTTP/1.1 403 Forbidden", "HTTP/1.1 500 Internal Server Error" }) {
        SCOPED_TRACE(status);
        LoopbackServer refusing;
        // The route matches any method, so a GET sent after the refused HEAD is refused too and no
        // answer with real facts exists.
        refusing.route("*", "/v.flv",
            ScriptedResponse::status(
                status, "nope!", { "Content-Disposition: inline; filename=error.html" }));

        ask(refusing.url("/v.flv"));

        expectFacts(download, { true, "Not Available", -1, "", "" });
        EXPECT_EQ(download.announcedLength(), -1);
        // "HTTP/1.1 " is nine characters long, so index 9 is the first digit of the status code.
        EXPECT_EQ(download.informationStatus(), status[9] == '4' ? 403 : 500);
    }
}

TEST_F(RequestInformationTest, AddressForms)
{
    // The two paths answer with different lengths, 1 and 2, so the size alone tells which one was
    // asked. An address without a path must reach "/".
    server.route("HEAD", "/", headOnly("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n"));
    server.route("HEAD", "/v", headOnly("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n"));
    const std::string hostAndPort = "127.0.0.1:" + std::to_string(server.port());
    struct Case {
        std::string url;
        float size;
        std::string target;
    } cases[] = {
        { "http://" + hostAndPort + "/v", 2, "/v" },
        { "HTTP://" + hostAndPort + "/v", 2, "/v" },
        { "http://" + hostAndPort, 1, "/" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // The server's list of requests grows over all cases, so each case compares against the
        // count before it.
        const auto before = server.requests().size();
        ask(c.url);
        EXPECT_EQ(download.FileSize(), c.size);
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_EQ(requests.back().target, c.target);
    }
}

TEST_F(RequestInformationTest, RequestThatCannotBeSentGivesTheFallback)
{
    const std::string hostAndPort = "127.0.0.1:" + std::to_string(server.port());
    const std::string cases[] = {
        "ftp://" + hostAndPort + "/v",
        "file:///etc/passwd",
        "mailto:someone",
        "http://127.0.0.1:" + std::to_string(closedPort()) + "/v",
        "",
    };
    for (const auto& url : cases) {
        SCOPED_TRACE(url);
        ask(url);
        // Here the file counts as missing because no answer came at all, unlike a 403 or 500,
        // where a server did reply.
        expectFacts(download, { false, "Not Available", -1, "", "" });
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(RequestInformationTest, HttpsAddressIsAskedOverTls)
{
    RawListener listener;
    // The listener is read only after ask() returns, so no handshake can complete and the request
    // has to end by its time limit. A short one keeps the test quick.
    download.setTimeouts(5s, 300ms);

    ask("https://127.0.0.1:" + std::to_string(listener.port()) + "/v");

    const std::string sent = listener.acceptAndRead(5s);
    ASSERT_FALSE(sent.empty());
    // 0x16 is the record type of a TLS handshake. A plain HTTP request would start with the letter
    // H of HEAD.
    EXPECT_EQ(sent[0], '\x16') << "a TLS handshake record, not \"" << sent.substr(0, 20) << "\"";
    expectFacts(download, { false, "Not Available", -1, "", "" });
}

// Content delivery networks send heads of several KiB (a dozen cookies before the
// name); every header is read, up to a size no honest answer needs.
TEST_F(RequestInformationTest, EveryHeaderOfALongHeadIsRead)
{
    // Twelve lines of 151 or 152 bytes make 1814 bytes, so the length and the name come well after
    // the first KiB of the head.
    std::string cookies;
    for (int i = 0; i < 12; ++i)
        cookies += "Set-Cookie: session" + std::to_string(i) + "=" + std::string(120, 'c') + "; Path=/\r\n";
    std::string longName;
    for (int i = 0; i < 150; ++i)
        longName += "\xc3\xa9";
    // The percent-encoded form of longName: each character is two bytes in UTF-8 and six as
    // written here, so 900 bytes in the header must come back as a name of 300.
    const std::string extended = [&] {
        std::string encoded;
        for (int i = 0; i < 150; ++i)
            encoded += "%C3%A9";
        return encoded;
    }();
    struct Case {
        const char* name;
        std::string head;
        Facts facts;
    } cases[] = {
        { "1023 bytes", headOfSize("HTTP/1.1 200 OK", 1023), { true, "Not Available", 4321, "", "mp4" } },
        { "1024 bytes", headOfSize("HTTP/1.1 200 OK", 1024), { true, "Not Available", 4321, "", "mp4" } },
        { "200 KiB", headOfSize("HTTP/1.1 200 OK", 200 * 1024), { true, "Not Available", 4321, "", "mp4" } },
        { "long 404", headOfSize("HTTP/1.0 404 Not Found", 3000), { false, "Not Available", -1, "", "mp4" } },
        { "twelve cookies before the name",
            "HTTP/1.1 200 OK\r\n" + cookies
                + "Content-Length: 5000\r\nContent-Disposition: attachment; filename=\"talk.mp4\"\r\n\r\n",
            { true, "Not Available", 5000, "talk.mp4", "" } },
        { "a name of 150 UTF-8 characters",
            "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nContent-Disposition: attachment; filename*=UTF-8''"
                + extended + "\r\n\r\n",
            { true, "Not Available", 5000, longName, "" } },
        // Beyond the limit the request gives up: the status is all that is known.
        { "over 256 KiB", headOfSize("HTTP/1.1 200 OK", 300 * 1024), { true, "Not Available", -1, "", "" } },
    };
    // The long 404 still reports its type, mp4, although its length is dropped: an error status
    // suppresses the length but not the type.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A head without its closing blank line would never end for the client, so a mistake in
        // building a case is caught before the request.
        ASSERT_TRUE(c.head.ends_with("\r\n\r\n"));
        server.route("HEAD", "/big", headOnly(c.head));
        ask(server.url("/big"));
        expectFacts(download, c.facts);
    }
}

TEST_F(RequestInformationTest, HeaderLinesEndingInLineFeedAloneAreCountedWithCarriageReturns)
{
    // 1022 bytes as sent, 1023 once every line ends in CR LF as the buffer holds it.
    std::string head = headOfSize("HTTP/1.1 200 OK", 1023);
    // The match starts at the CR, so erasing one character leaves a bare LF after the status line.
    // The other lines keep their CR LF.
    head.erase(head.find("\r\n"), 1);
    server.route("HEAD", "/lf", headOnly(head));

    ask(server.url("/lf"));

    EXPECT_EQ(download.FileSize(), 4321.0f);
}

TEST_F(RequestInformationTest, OnlyTheFinalAnswerOfARedirectionCounts)
{
    // The redirecting answer carries a date and a type that the final one lacks, so anything kept
    // from it would show in the facts below.
    server.route("HEAD", "/old",
        headOnly("HTTP/1.1 302 Found\r\nLocation: /new\r\nContent-Length: 0\r\nLast-Modified: old\r\n"
                 "Content-Type: text/html\r\n\r\n"));
    server.route("HEAD", "/new", headOnly("HTTP/1.1 200 OK\r\nContent-Length: 777\r\n\r\n"));

    ask(server.url("/old"));

    expectFacts(download, { true, "Not Available", 777, "", "" });
}

TEST_F(RequestInformationTest, CredentialsAreSentOnlyWithAUserName)
{
    server.route("HEAD", "/private", headOnly("HTTP/1.1 200 OK\r\n\r\n"));
    struct Case {
        std::string user;
        std::string password;
        std::string authorization;
    } cases[] = {
        { "", "secret", "" },
        { "ann", "pw", "Basic YW5uOnB3" },
        { "ann", "", "Basic YW5uOg==" },
    };
    // Both values are set every time because the download keeps them between cases. A password
    // without a user name sends no Authorization header, while a user name with an empty password
    // still sends one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user + ":" + c.password);
        download.setSiteUser(c.user);
        download.setSitePassword(c.password);
        ask(server.url("/private"));
        EXPECT_EQ(server.requests().back().header("Authorization"), c.authorization);
    }
}

TEST_F(RequestInformationTest, ContentLengthThatIsNoNumberIsThrownAfterLastModified)
{
    server.route("HEAD", "/ok", headOnly("HTTP/1.1 200 OK\r\nContent-Length: 55\r\n\r\n"));
    // Leaves a known size of 55 behind, so the loop can show that a failing request does not touch
    // it.
    ask(server.url("/ok"));
    const std::string cases[] = {
        "HTTP/1.1 200 OK\r\nLast-Modified: today\r\nContent-Length: \r\nContent-Type: video/mp4\r\n\r\n",
        "HTTP/1.1 200 OK\r\nLast-Modified: today\r\nContent-Length: twelve\r\n\r\n",
        "HTTP/1.1 200 OK\r\nLast-Modified: today\r\nContent-Length: inf\r\n\r\n",
        "HTTP/1.1 200 OK\r\nLast-Modified: today\r\nContent-Length: nan\r\n\r\n",
        "HTTP/1.1 200 OK\r\nLast-Modified: today\r\nX-Original-Content-Length: 12 kB\r\n\r\n",
    };
    for (const auto& head : cases) {
        SCOPED_TRACE(head);
        server.route("HEAD", "/bad", headOnly(head));
        download.setUrl(server.url("/bad"));
        // The values inf and nan must fail too, though common float parsers accept them. The
        // X-Original-Content-Length case fails because a header whose name merely ends in
        // Content-Length is also taken for the length.
        EXPECT_THROW(download.RequestInformation(), DownloadFailure);
        // The facts are read in a fixed order: the date is already new when the length throws, the
        // size is still that of the earlier request, and the type, which the first case does send,
        // has not been reached.
        EXPECT_EQ(download.LastModified(), "today");
        EXPECT_EQ(download.FileSize(), 55.0f);
        EXPECT_EQ(download.RemoteFileType(), "");
    }
}

TEST_F(RequestInformationTest, FirstTransferMakesTheRequestAndItsErrorEndsTheTransfer)
{
    server.route("HEAD", "/bad", headOnly("HTTP/1.1 200 OK\r\nContent-Length: many\r\n\r\n"));
    server.route("GET", "/bad", ScriptedResponse::ok("body"));
    download.setUrl(server.url("/bad"));
    QTemporaryDir dir;
    const QString local = dir.filePath(QStringLiteral("video.flv"));
    download.setLocalFile(local.toStdString());

    // No information was requested beforehand, so the transfer sends the HEAD itself and the bad
    // length is thrown out of StartDownload(). The GET route is there to show that it is not used:
    // one request is recorded, and no local file appears.
    EXPECT_THROW(download.StartDownload(), DownloadFailure);

    EXPECT_TRUE(events.lines().empty());
    EXPECT_FALSE(QFile::exists(local));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "HEAD");
}

// A server that keeps the answer back for far longer than any test waits.
ScriptedResponse silentHead()
{
    ScriptedResponse response = headOnly("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n");
    response.delay = 20s;
    return response;
}

TEST_F(RequestInformationTest, CancelWhileTheServerIsSilentEndsTheRequestWithNothingKnown)
{
    server.route("HEAD", "/slow", silentHead());
    // The timer can fire only if the waiting request keeps the event loop running, so this also
    // checks that a blocking call still lets a cancel through.
    QTimer::singleShot(50ms, &download, [this] { download.CancelDownload(); });
    const auto started = std::chrono::steady_clock::now();

    ask(server.url("/slow"));

    // The limit lies well below the 20 s for which the server holds its answer back, so only a
    // request that was really cut short passes.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s) << "the request waited for the server";
    expectFacts(download, { false, "Not Available", -1.0f, "", "" });
    EXPECT_TRUE(events.lines().empty());
}

TEST_F(RequestInformationTest, CancelDuringTheFirstTransfersRequestCancelsTheTransfer)
{
    server.route("HEAD", "/slow", silentHead());
    server.route("GET", "/slow", ScriptedResponse::ok("video"));
    QTemporaryDir dir;
    download.setUrl(server.url("/slow"));
    download.setLocalFile(dir.filePath(QStringLiteral("video.flv")).toStdString());
    QTimer::singleShot(50ms, &download, [this] { download.CancelDownload(); });

    EXPECT_FALSE(download.StartDownload());

    // A cancel during the information request ends the transfer as a normal cancel:
    // StartDownload() returns false instead of throwing, and the only event is the cancel itself,
    // with nothing received.
    EXPECT_EQ(events.lines(), std::vector<std::string> { "cancelled 0" });
}

TEST_F(RequestInformationTest, EarlierCancelDoesNotCutTheRequestShort)
{
    server.route("HEAD", "/ok", headOnly("HTTP/1.1 200 OK\r\nContent-Length: 55\r\n\r\n"));
    // Nothing is running yet, so this cancel has nothing to stop and must not be remembered
    // against the request that follows.
    download.CancelDownload();

    ask(server.url("/ok"));

    EXPECT_EQ(download.FileSize(), 55.0f);
    EXPECT_TRUE(download.FileExists());
}

} // namespace
