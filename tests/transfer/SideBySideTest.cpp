// Synchronous transfers side by side, each in a fiber of its own on this
// thread, over one setup as the items of a run share it: while one waits for
// its server, the others go on, each writes its own file as if it ran alone,
// and under a server limit the server never answers more of them at once
// than that.

#include "platform/Fibers.h"
#include "platform/MessagePump.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestFiles.h"
#include "transfer/Download.h"
#include "transfer/TransferSetup.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

struct SideBySide {
    explicit SideBySide(int serverLimit)
        : setup(std::make_shared<TransferSetup>())
    {
        setup->setServerLimit(serverLimit);
    }

    // count files of about half a second each, fetched at once; whether each completed.
    std::vector<bool> fetch(int count)
    {
        EXPECT_TRUE(dir.isValid());
        for (int i = 0; i < count; ++i) {
            bodies.emplace_back(200'000, char('a' + i));
            ScriptedResponse answer = ScriptedResponse::ok(bodies.back(), "video/mp4");
            answer.bytesPerSecond = 400'000;
            server.route("GET", "/video" + std::to_string(i), answer);
        }
        std::vector<bool> completed(std::size_t(count), false);
        std::vector<std::unique_ptr<Download>> downloads;
        Fibers fibers;
        for (int i = 0; i < count; ++i) {
            downloads.push_back(std::make_unique<Download>(setup));
            downloads.back()->setConnectionLimit(1);
            EXPECT_TRUE(fibers.start([&, i] {
                completed[std::size_t(i)] = downloads[std::size_t(i)]
                                                ->StartDownload(TransferRequest::of(
                                                    server.url("/video" + std::to_string(i)), path(i)))
                                                .completed();
            }));
        }
        MessagePump pump;
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (fibers.running() > 0 && std::chrono::steady_clock::now() < deadline) {
            fibers.round();
            pump.passNow();
        }
        EXPECT_EQ(fibers.running(), 0u);
        return completed;
    }

    std::string path(int i) const { return dir.filePath(QStringLiteral("video%1.mp4").arg(i)).toStdString(); }

    LoopbackServer server;
    QTemporaryDir dir;
    std::shared_ptr<TransferSetup> setup;
    std::vector<std::string> bodies;
};

} // namespace

TEST(SideBySide, TransfersInFibersGoOnTogetherWithinTheServerLimit)
{
    struct Case {
        int serverLimit; // 0: none
        int mostAnswered;
    };
    // Without a limit all three are answered at once: they run together.
    const Case cases[] = {
        { 0, 3 },
        { 2, 2 },
        { 1, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("server limit " + std::to_string(c.serverLimit));
        SideBySide sides(c.serverLimit);

        const std::vector<bool> completed = sides.fetch(3);

        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(completed[std::size_t(i)]) << "transfer " << i;
            EXPECT_EQ(readFile(sides.path(i)), sides.bodies[std::size_t(i)]) << "transfer " << i;
        }
        EXPECT_EQ(sides.server.peakBusyConnections(), c.mostAnswered);
    }
}
