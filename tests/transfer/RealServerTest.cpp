// Transfers from a real nginx over TLS and HTTP/2, trusted through the
// environment variables a user sets for a certificate authority of their own.

#include "tests/support/NginxServer.h"
#include "tests/support/PatternBytes.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestFiles.h"
#include "tests/transfer/DownloadEvents.h"
#include "transfer/Download.h"
#include "transfer/files/PartFile.h"
#include "transfer/http/CertificateAuthorities.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>
#include <thread>

namespace {

// Bytes that differ from their neighbours, so that a block in the wrong place shows.
std::string bodyOf(std::size_t size)
{
    return patternBytes(size);
}

class RealServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(served.isValid() && local.isValid());
        // The variables of the machine running the test must not decide what is trusted.
        for (const char* name : { "CURL_CA_BUNDLE", "SSL_CERT_FILE", "SSL_CERT_DIR" })
            environment.unset(name);
    }

    // Starts nginx over the served folder; the test fails when it cannot.
    NginxServer& start(NginxSetup setup = {})
    {
        setup.folder = served.path();
        server.emplace(std::move(setup));
        return *server;
    }

    // Serves body as /clip.mp4, each answer held to limitRate bytes a second, and trusts the
    // server's authority; null (the test has failed) when nginx does not run.
    NginxServer* serveClip(const std::string& body, std::size_t limitRate, bool tls = true)
    {
        EXPECT_TRUE(writeFile(served.filePath(QStringLiteral("clip.mp4")), QByteArray::fromStdString(body)));
        NginxSetup setup;
        setup.tls = tls;
        setup.limitRate = limitRate;
        NginxServer& nginx = start(setup);
        EXPECT_TRUE(nginx.isRunning()) << nginx.problem();
        if (!nginx.isRunning())
            return nullptr;
        if (tls)
            environment.set("SSL_CERT_FILE", nginx.certificateFile());
        return &nginx;
    }

    std::string localPath() const { return local.filePath(QStringLiteral("video.mp4")).toStdString(); }

    // Asks about the file, then fetches it, as the queue runner does.
    // keepParts: as a video's transfer, into a part that a later one continues.
    bool fetch(Download& download, const std::string& target, bool keepParts = false)
    {
        download.RequestInformation(TransferRequest::of(server->url(target)));
        TransferRequest request = TransferRequest::of(server->url(target), localPath());
        request.keepParts = keepParts;
        return download.StartDownload(request).completed();
    }

    QTemporaryDir served;
    QTemporaryDir local;
    ScopedEnvironment environment;
    std::optional<NginxServer> server;
};

} // namespace

TEST_F(RealServerTest, ATlsHttp2DownloadIsExactOnOneConnection)
{
    const std::string body = bodyOf(5 * 1024 * 1024 + 123);
    ASSERT_TRUE(writeFile(served.filePath(QStringLiteral("clip.mp4")), QByteArray::fromStdString(body)));
    NginxServer& nginx = start();
    ASSERT_TRUE(nginx.isRunning()) << nginx.problem();
    environment.set("SSL_CERT_FILE", nginx.certificateFile());

    Download download;
    download.setConnectionLimit(1);
    DownloadEvents events(download);
    EXPECT_TRUE(fetch(download, "/clip.mp4")) << download.failureDetail();

    EXPECT_EQ(readFile(localPath()), body);
    EXPECT_EQ(download.announcedLength(), qint64(body.size()));
    EXPECT_EQ(events.lines().back(), "complete");
    EXPECT_TRUE(download.rangesOffered()) << "the HEAD's answer offered ranges";
    const auto requests = nginx.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "HEAD");
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].status, 200);
    for (const NginxRequest& request : requests) {
        SCOPED_TRACE(request.method);
        EXPECT_EQ(request.protocol, "HTTP/2.0");
        EXPECT_EQ(request.connection, requests[0].connection) << "one connection for the HEAD and the file";
    }
}

TEST_F(RealServerTest, TheServerIsTrustedOnlyWhereTheEnvironmentNamesItsAuthority)
{
    const std::string body = bodyOf(70'000);
    ASSERT_TRUE(writeFile(served.filePath(QStringLiteral("clip.mp4")), QByteArray::fromStdString(body)));
    NginxServer& nginx = start();
    ASSERT_TRUE(nginx.isRunning()) << nginx.problem();
    // A valid certificate of some other authority.
    NginxSetup otherSetup;
    otherSetup.folder = served.path();
    NginxServer other(otherSetup);
    ASSERT_TRUE(other.isRunning()) << other.problem();
    const QString otherAuthority = other.certificateFile();

    struct Case {
        const char* name;
        std::map<const char*, QString> variables;
        bool trusted;
    } cases[] = {
        { "nothing set: the system's authorities only", {}, false },
        { "SSL_CERT_FILE", { { "SSL_CERT_FILE", nginx.certificateFile() } }, true },
        { "SSL_CERT_DIR", { { "SSL_CERT_DIR", nginx.certificateFolder() } }, true },
        { "CURL_CA_BUNDLE", { { "CURL_CA_BUNDLE", nginx.certificateFile() } }, true },
        { "CURL_CA_BUNDLE wins over SSL_CERT_FILE",
            { { "CURL_CA_BUNDLE", otherAuthority }, { "SSL_CERT_FILE", nginx.certificateFile() } }, false },
        { "another authority in SSL_CERT_FILE", { { "SSL_CERT_FILE", otherAuthority } }, false },
        { "SSL_CERT_FILE beside a folder without it",
            { { "SSL_CERT_FILE", nginx.certificateFile() }, { "SSL_CERT_DIR", local.path() } }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnvironment variables;
        for (const auto& [name, value] : c.variables)
            variables.set(name, value);
        QFile::remove(QString::fromStdString(localPath()));
        Download download;
        download.setConnectionLimit(1);
        DownloadEvents events(download);
        EXPECT_EQ(fetch(download, "/clip.mp4"), c.trusted) << download.failureDetail();
        if (c.trusted) {
            EXPECT_EQ(readFile(localPath()), body);
        } else {
            EXPECT_EQ(events.lines().back(), "error Could not find URL");
            EXPECT_FALSE(QFile::exists(QString::fromStdString(localPath())));
        }
    }
}

TEST(CertificateAuthoritiesTest, TheEnvironmentIsReadAsCurlsToolReadsIt)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string, std::less<>> environment;
        std::string bundleFile;
        std::string folder;
    } cases[] = {
        { "nothing set", {}, "", "" },
        { "a file", { { "SSL_CERT_FILE", "/a.pem" } }, "/a.pem", "" },
        { "a folder", { { "SSL_CERT_DIR", "/certs" } }, "", "/certs" },
        { "a file and a folder", { { "SSL_CERT_FILE", "/a.pem" }, { "SSL_CERT_DIR", "/certs" } }, "/a.pem",
            "/certs" },
        { "curl's bundle first",
            { { "CURL_CA_BUNDLE", "/b.pem" }, { "SSL_CERT_FILE", "/a.pem" }, { "SSL_CERT_DIR", "/certs" } },
            "/b.pem", "" },
        { "an empty bundle names nothing", { { "CURL_CA_BUNDLE", "" }, { "SSL_CERT_FILE", "/a.pem" } },
            "/a.pem", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto authorities = CertificateAuthorities::fromEnvironment([&](std::string_view name) {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? std::nullopt : std::optional(found->second);
        });
        EXPECT_EQ(authorities.bundleFile, c.bundleFile);
        EXPECT_EQ(authorities.folder, c.folder);
    }
}

// Several connections to an nginx that offers HTTP/2 over TLS, each answer held to a rate:
// the pieces come on connections of their own, each asked for by If-Range with the file's
// ETag, and the file is the server's to the byte. (Sharing one HTTP/2 connection, this
// libcurl dropped a block of a stream now and then, and the bytes after it landed early.)
TEST_F(RealServerTest, ATlsHttp2DownloadOnSeveralConnectionsIsExact)
{
    const std::string body = bodyOf(48 * 1024 * 1024 + 4097);
    NginxServer* running = serveClip(body, 8 << 20);
    ASSERT_TRUE(running);
    NginxServer& nginx = *running;

    Download download;
    download.setConnectionLimit(8);
    DownloadEvents events(download);
    EXPECT_TRUE(fetch(download, "/clip.mp4")) << download.failureDetail();

    EXPECT_TRUE(readFile(localPath()) == body) << "byte-exact";
    EXPECT_GE(download.connectionsUsed(), 3);
    std::set<long> connections;
    std::size_t ranges = 0;
    for (const NginxRequest& request : nginx.requests()) {
        if (request.method != "GET")
            continue;
        connections.insert(request.connection);
        if (request.range.empty())
            continue;
        ++ranges;
        EXPECT_EQ(request.status, 206) << request.range;
        EXPECT_FALSE(request.ifRange.empty()) << request.range;
    }
    EXPECT_GE(ranges, 2u);
    EXPECT_GE(connections.size(), 3u) << "connections of their own";
}

// Stopped on several connections and started again, an nginx download asks for what is
// missing alone, on several connections again, and the file is exact.
TEST_F(RealServerTest, AMultiConnectionDownloadStoppedAndContinuedIsExact)
{
    const std::string body = bodyOf(24 * 1024 * 1024 + 11);
    NginxServer* running = serveClip(body, 2 << 20);
    ASSERT_TRUE(running);
    NginxServer& nginx = *running;
    const auto sentInAll = [&] {
        long long bytes = 0;
        for (const NginxRequest& request : nginx.requests())
            bytes += request.bodyBytes;
        return bytes;
    };

    {
        Download first;
        first.setConnectionLimit(8);
        DownloadEvents events(first);
        events.onProgress = [&](qint64 percent) {
            if (percent >= 50)
                first.CancelDownload();
        };
        EXPECT_FALSE(fetch(first, "/clip.mp4", true));
        EXPECT_GE(first.connectionsUsed(), 2);
    }
    const auto record = PartRecord::readFor(localPath());
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->sequential);
    const std::size_t askedBefore = nginx.requests().size();

    Download second;
    second.setConnectionLimit(8);
    EXPECT_TRUE(fetch(second, "/clip.mp4", true)) << second.failureDetail();

    EXPECT_TRUE(readFile(localPath()) == body) << "byte-exact";
    const auto requests = nginx.requests();
    std::set<long> connections;
    for (std::size_t i = askedBefore; i < requests.size(); ++i) {
        if (requests[i].method != "GET")
            continue;
        connections.insert(requests[i].connection);
        EXPECT_EQ(requests[i].ifRange, record->validator) << requests[i].range;
        EXPECT_FALSE(requests[i].range.empty());
    }
    EXPECT_GE(connections.size(), 2u) << "the rest on several connections";
    EXPECT_LE(double(sentInAll()), 1.10 * double(body.size())) << sentInAll() << " sent for " << body.size();
}

// The connection limit holds against a server that limits each answer: more connections
// join, never more than allowed, and the pieces assemble exactly.
TEST_F(RealServerTest, ConnectionsStayWithinTheLimitAgainstARateLimitedServer)
{
    const std::string body = bodyOf(12 * 1024 * 1024);
    NginxServer* running = serveClip(body, 1 << 20, false);
    ASSERT_TRUE(running);
    NginxServer& nginx = *running;

    Download download;
    download.setConnectionLimit(3);
    EXPECT_TRUE(fetch(download, "/clip.mp4")) << download.failureDetail();

    EXPECT_TRUE(readFile(localPath()) == body) << "byte-exact";
    EXPECT_GE(download.connectionsUsed(), 2);
    EXPECT_LE(download.connectionsUsed(), 3);
    for (const NginxRequest& request : nginx.requests()) {
        if (!request.range.empty()) {
            EXPECT_EQ(request.status, 206) << request.range;
        }
    }
}

// A file replaced on the server while its pieces come in is saved as one version: a range
// asked with the old ETag gets the whole new file, which is then fetched whole, and what the
// component says of the file (the length its owner holds it to) is the new version's.
TEST_F(RealServerTest, AFileReplacedDuringADownloadIsSavedAsOneVersion)
{
    const std::string v1 = bodyOf(16 * 1024 * 1024);
    const QString file = served.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(serveClip(v1, 2 << 20, false));
    struct Case {
        const char* name;
        std::size_t newSize;
    } cases[] = {
        { "the same length", v1.size() },
        { "shorter", v1.size() / 2 + 333 },
        { "longer", v1.size() + 4097 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(file, QByteArray::fromStdString(v1)));
        std::string v2 = bodyOf(c.newSize);
        for (char& byte : v2)
            byte = char(~byte);
        Download download;
        download.setConnectionLimit(4);
        DownloadEvents events(download);
        bool replaced = false;
        events.onProgress = [&](qint64 percent) {
            if (!replaced && percent >= 10 && download.connectionsUsed() >= 1) {
                replaced = true;
                const QString beside = served.filePath(QStringLiteral("clip.new"));
                ASSERT_TRUE(writeFile(beside, QByteArray::fromStdString(v2)));
                // Another time, so that nginx's ETag changes even within the second.
                const QDateTime later = QFileInfo(file).lastModified().addSecs(60);
                QFile replacement(beside);
                ASSERT_TRUE(replacement.open(QIODevice::ReadWrite));
                ASSERT_TRUE(replacement.setFileTime(later, QFileDevice::FileModificationTime));
                replacement.close();
                ASSERT_TRUE(QFile::remove(file));
                ASSERT_TRUE(QFile::rename(beside, file));
            }
        };
        EXPECT_TRUE(fetch(download, "/clip.mp4")) << download.failureDetail();

        EXPECT_TRUE(replaced);
        const auto saved = readFile(localPath());
        ASSERT_TRUE(saved);
        EXPECT_TRUE(*saved == v2) << "one version, not a mix: the new one, fetched whole";
        EXPECT_EQ(download.announcedLength(), qint64(v2.size()));
        EXPECT_EQ(download.bodyLength(), qint64(v2.size()));
    }
}

// An answer left after its head, as the check of a page that turns out to be the video itself
// leaves it, ends at the server at once, over HTTP/2 as over HTTP/1.1: the server sends no
// more of the file than fits on its way, and holds none of its connections for it, while the
// program's other connections to it go on.
TEST_F(RealServerTest, AnAnswerLeftAfterItsHeadEndsAtTheServer)
{
    const std::string body = bodyOf(64 * 1024 * 1024);
    struct Case {
        const char* name;
        bool tls;
    } cases[] = {
        { "HTTP/2 over TLS", true },
        { "HTTP/1.1", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NginxServer* running = serveClip(body, 8 << 20, c.tls);
        ASSERT_TRUE(running);
        NginxServer& nginx = *running;

        Download download;
        download.setConnectionLimit(1);
        TransferRequest request = TransferRequest::of(server->url("/clip.mp4"), localPath());
        request.answerCheck = [](const std::string&, long) { return false; };
        EXPECT_FALSE(download.StartDownload(request).completed());

        // The file takes 8 s whole; the answer left must be over long before that.
        const auto ended = [&]() -> std::optional<NginxRequest> {
            for (const NginxRequest& logged : nginx.requests()) {
                if (logged.method == "GET")
                    return logged;
            }
            return std::nullopt;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!ended() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto left = ended();
        ASSERT_TRUE(left) << "the server still sends the answer that was left";
        EXPECT_LT(left->bodyBytes, 8 << 20);
    }
}
