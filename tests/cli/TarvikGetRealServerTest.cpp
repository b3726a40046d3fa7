// tarvik-get against a real nginx over TLS with HTTP/2 offered, as a user points it at a
// server of their own: several items at once, each on several connections, each file the
// server's to the byte, and no more sent by the server than the files themselves.

#include "tests/support/NginxServer.h"
#include "tests/support/PatternBytes.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::string bodyOf(std::size_t size, std::size_t seed)
{
    return patternBytes(size, seed);
}

} // namespace

// Three items at once, each of them in pieces on connections of its own beside the HTTP/2
// connection of the questions; what a connection stopped early had on its way is all the
// server sends beyond the files.
TEST(TarvikGetRealServerTest, SeveralItemsAtOnceFromOneServerAreEachExact)
{
    QTemporaryDir served;
    QTemporaryDir place;
    ASSERT_TRUE(served.isValid() && place.isValid());
    std::vector<std::string> bodies;
    for (std::size_t i = 0; i < 3; ++i) {
        bodies.push_back(bodyOf(24 * 1024 * 1024 + i * 4099, i));
        ASSERT_TRUE(writeFile(
            served.filePath(QStringLiteral("clip%1.mp4").arg(i)), QByteArray::fromStdString(bodies.back())));
    }
    NginxSetup setup;
    setup.folder = served.path();
    setup.limitRate = 8 << 20;
    NginxServer nginx(setup);
    ASSERT_TRUE(nginx.isRunning()) << nginx.problem();

    const QString out = place.filePath(QStringLiteral("out"));
    QStringList arguments { QStringLiteral("--any-site"), QStringLiteral("--jobs"), QStringLiteral("3"),
        QStringLiteral("--connections"), QStringLiteral("4"), QStringLiteral("--dir"), out };
    for (std::size_t i = 0; i < bodies.size(); ++i)
        arguments << QString::fromStdString(nginx.url("/clip" + std::to_string(i) + ".mp4"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), place.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), place.filePath(QStringLiteral("config")));
    for (const char* name : { "SSL_CERT_FILE", "SSL_CERT_DIR" })
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("CURL_CA_BUNDLE"), nginx.certificateFile());
    QDir().mkpath(place.filePath(QStringLiteral("home")));
    QProcess run;
    run.setProcessEnvironment(environment);
    run.start(QStringLiteral(TARVIK_GET_PATH), arguments);
    ASSERT_TRUE(run.waitForFinished(120000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();

    std::size_t filesBytes = 0;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(readFile(out + QStringLiteral("/clip%1.mp4").arg(i)) == bodies[i]) << "byte-exact";
        filesBytes += bodies[i].size();
    }
    long long sent = 0;
    bool spread = false;
    for (const NginxRequest& request : nginx.requests()) {
        sent += request.bodyBytes;
        spread = spread || !request.range.empty();
    }
    EXPECT_TRUE(spread) << "pieces on connections of their own";
    EXPECT_LE(double(sent), 1.03 * double(filesBytes)) << sent << " bytes sent for " << filesBytes;
}
