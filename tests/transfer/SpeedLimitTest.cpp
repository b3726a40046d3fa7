// The speed limit measured as bytes over time on loopback: one connection, several
// connections sharing one budget, and a limit lifted during a transfer.

#include "transfer/http/SpeedLimit.h"

#include "tests/support/LoopbackServer.h"
#include "tests/transfer/DownloadEvents.h"
#include "transfer/Download.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

std::string bodyOf(std::size_t size)
{
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        body[i] = char((i * 13 + i / 509) % 256);
    return body;
}

std::string contentsOf(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

class SpeedLimitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ConnectionTuning tuning;
        tuning.firstLook = 50ms;
        tuning.worthAdding = 0ms;
        tuning.measureFor = 100ms;
        tuning.minPiece = 32 * 1024;
        download.setConnectionTuning(tuning);
        download.setSpeedLimit(limit);
    }

    std::string localPath() const { return dir.filePath(QStringLiteral("video.mp4")).toStdString(); }

    // Asks about the file, then times its transfer alone.
    std::chrono::duration<double> fetch(const std::string& target)
    {
        download.setUrl(server.url(target));
        download.RequestInformation();
        download.setLocalFile(localPath());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(download.StartDownload());
        return std::chrono::steady_clock::now() - start;
    }

    QTemporaryDir dir;
    LoopbackServer server;
    Download download;
    std::shared_ptr<SpeedLimit> limit = std::make_shared<SpeedLimit>();
};

struct LimitCase {
    const char* name;
    int connections;
    // The server's pace on each connection (0: as fast as loopback goes).
    std::size_t perConnection;
    // Whether more than one connection must have fetched the file.
    bool spread;
};

TEST_F(SpeedLimitTest, HoldsTheRateWithinTenPercent)
{
    constexpr std::int64_t rate = 512 * 1024;
    constexpr std::size_t size = 3 * 512 * 1024;
    const LimitCase cases[] = {
        { "one connection at full speed", 1, 0, false },
        // Each connection alone is slower than the limit, four together are faster: they
        // share one budget.
        { "four connections of 200 KB/s", 4, 200'000, true },
    };
    const std::string body = bodyOf(size);
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        ServedFile file;
        file.body = body;
        file.bytesPerSecond = c.perConnection;
        server.serveFile("/v.mp4", file);
        download.setConnectionLimit(c.connections);
        limit->setRate(rate);
        const double seconds = fetch("/v.mp4").count();
        const double expected = double(size) / double(rate);
        // Never faster than the limit allows; slower only by what a loaded machine adds.
        EXPECT_GT(seconds, expected * 0.9);
        EXPECT_LT(seconds, expected * 1.5);
        EXPECT_EQ(contentsOf(localPath()), body);
        if (c.spread) {
            EXPECT_GT(download.connectionsUsed(), 1);
        }
    }
}

TEST_F(SpeedLimitTest, ALimitLiftedDuringATransferLetsItGoOnAtFullSpeed)
{
    ServedFile file;
    file.body = bodyOf(8 << 20);
    server.serveFile("/v.mp4", file);
    download.setConnectionLimit(4);
    limit->setRate(64 * 1024);
    DownloadEvents events(download);
    const auto start = std::chrono::steady_clock::now();
    events.onProgress = [&](qint64) {
        if (std::chrono::steady_clock::now() - start > 300ms)
            limit->setRate(0);
    };
    // Held at 64 KiB/s, 8 MiB would take two minutes.
    const double seconds = fetch("/v.mp4").count();
    EXPECT_LT(seconds, 10.0);
    EXPECT_GT(seconds, 0.3);
    EXPECT_EQ(contentsOf(localPath()), file.body);
}

TEST_F(SpeedLimitTest, WithoutALimitATransferIsNotHeldBack)
{
    ServedFile file;
    file.body = bodyOf(8 << 20);
    server.serveFile("/v.mp4", file);
    download.setConnectionLimit(1);
    // 8 MiB at the 0 of a limit never set; at any limit at all it would take long.
    EXPECT_LT(fetch("/v.mp4").count(), 5.0);
    EXPECT_EQ(contentsOf(localPath()), file.body);
}

} // namespace
