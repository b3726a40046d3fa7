// One count of each server's connections shared by several connection pools,
// as several items downloading at once share it: the table's line on its own,
// then real transfers over pools of their own against the loopback server,
// which counts the connections that carry a request at once.

#include "transfer/http/ServerConnections.h"

#include "tests/support/LoopbackServer.h"
#include "tests/support/PatternBytes.h"
#include "transfer/http/HttpConnectionPool.h"
#include "transfer/http/HttpRequest.h"
#include "transfer/http/HttpSession.h"
#include "transfer/ranges/RangeFetch.h"
#include "transfer/ranges/SegmentedTransfer.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

TEST(ServerConnections, TellsOneServerFromAnother)
{
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        { "http://Example.COM/a", "http://example.com:80/b?c", true },
        { "https://example.com/a", "https://example.com:443/", true },
        { "http://user:secret@example.com/a", "http://example.com/b", true },
        { "HTTP://example.com/", "http://example.com/", true },
        { "http://[::1]:8080/a", "http://[::1]:8080/b", true },
        { "http://example.com/", "https://example.com/", false },
        { "http://example.com/", "http://example.com:8080/", false },
        { "http://example.com/", "http://www.example.com/", false },
        { "http://[::1]:8080/", "http://127.0.0.1:8080/", false },
        { "not an address", "http://example.com/", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ServerConnections::serverOf(c.a) == ServerConnections::serverOf(c.b), c.same)
            << c.a << " and " << c.b;
}

TEST(ServerConnections, AdmitsUpToTheLimitInTheOrderOfTheLine)
{
    ServerConnections table(2);
    const std::string server = "http://example.com/";
    std::vector<ServerConnections::Place> places;
    places.reserve(4);
    for (int i = 0; i < 4; ++i)
        places.push_back(table.join(server + std::to_string(i)));

    // The last in line asks first, with two connections free: two are ahead of it.
    EXPECT_FALSE(places[3].admitted());
    EXPECT_TRUE(places[1].admitted());
    EXPECT_TRUE(places[0].admitted());
    EXPECT_FALSE(places[2].admitted());
    EXPECT_EQ(table.busy(server), 2);
    EXPECT_EQ(table.room(server), 0);

    // Another server keeps its own count.
    ServerConnections::Place elsewhere = table.join("http://example.org/");
    EXPECT_TRUE(elsewhere.admitted());

    places[1] = {};
    EXPECT_FALSE(places[3].admitted()) << "the one before it comes first";
    EXPECT_TRUE(places[2].admitted());
    places[0] = {};
    EXPECT_TRUE(places[3].admitted());
    EXPECT_EQ(table.busy(server), 2);
}

TEST(ServerConnections, APlaceLeftInLineGivesItsTurnToTheNext)
{
    ServerConnections table(1);
    const std::string server = "http://example.com/";
    ServerConnections::Place first = table.join(server);
    ASSERT_TRUE(first.admitted());
    auto second = std::make_unique<ServerConnections::Place>(table.join(server));
    ServerConnections::Place third = table.join(server);
    ServerConnections::Place moved = std::move(third);
    EXPECT_EQ(table.room(server), 0);

    second.reset();
    first = {};
    EXPECT_TRUE(moved.admitted()) << "a moved place keeps its turn";
    // The place moved from is what is looked at.
    EXPECT_FALSE(third.admitted()); // NOLINT(bugprone-use-after-move)

    moved = {};
    EXPECT_EQ(table.busy(server), 0);
    EXPECT_EQ(table.room(server), 1);
}

TEST(ServerConnections, RoomLeavesOutThoseWaitingInLine)
{
    ServerConnections table(4);
    const std::string server = "http://example.com/";
    ServerConnections::Place held = table.join(server);
    ASSERT_TRUE(held.admitted());
    ServerConnections::Place waiting = table.join(server);
    EXPECT_EQ(table.room(server), 2) << "one busy, one asked for";
    EXPECT_EQ(table.room("http://example.org/"), 4);
}

TEST(ServerConnections, PlacesMayOutliveTheirTable)
{
    auto table = std::make_unique<ServerConnections>(1);
    ServerConnections::Place held = table->join("http://example.com/");
    ServerConnections::Place waiting = table->join("http://example.com/");
    ASSERT_TRUE(held.admitted());
    table.reset();
    held = {};
    EXPECT_TRUE(waiting.admitted());
}

TEST(ServerConnections, HoldsItsLimitAcrossThreads)
{
    ServerConnections table(3);
    std::atomic<int> holding { 0 };
    std::atomic<int> most { 0 };
    std::vector<std::thread> threads;
    threads.reserve(8);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 300; ++i) {
                ServerConnections::Place place = table.join("http://example.com/");
                while (!place.admitted())
                    std::this_thread::yield();
                const int now = ++holding;
                int seen = most.load();
                while (now > seen && !most.compare_exchange_weak(seen, now)) { }
                --holding;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_LE(most.load(), 3);
    EXPECT_EQ(table.busy("http://example.com/"), 0);
}

// Bytes that differ from their neighbours, so that a piece in the wrong place shows.
std::string bodyOf(std::size_t size, int seed)
{
    return patternBytes(size, static_cast<std::size_t>(seed) * 13);
}

ConnectionTuning quickTuning(int limit)
{
    ConnectionTuning tuning;
    tuning.limit = limit;
    tuning.firstLook = 50ms;
    tuning.worthAdding = 0ms;
    tuning.measureFor = 100ms;
    tuning.minPiece = 32 * 1024;
    // A connection is not cut for being slow: each would be seen by the server until it noticed.
    tuning.takeOverQuiet = 60s;
    return tuning;
}

// A transfer of one file into memory over a pool of its own, as one item of several at once.
struct PooledTransfer {
    std::string url;
    qint64 length = 0;
    std::string received;
    SegmentedTransfer::End end = SegmentedTransfer::End::NotFound;
    int peak = 0;

    void run(const std::shared_ptr<ServerConnections>& servers, ConnectionTuning tuning,
        std::chrono::milliseconds stallLimit)
    {
        const auto pool = HttpConnectionPool::create();
        if (!pool)
            return;
        pool->setServerConnections(servers);
        const auto session = HttpSession::open(pool, "tarvik-test", 5s, stallLimit);
        received.assign(std::size_t(length), '\0');
        SegmentedTransfer::Hooks hooks;
        hooks.write = [this](qint64 offset, std::string_view bytes) {
            received.replace(std::size_t(offset), bytes.size(), bytes);
            return true;
        };
        SegmentedTransfer transfer(*session, url, length, tuning, stallLimit, hooks);
        end = transfer.run();
        peak = transfer.peakConnections();
    }
};

struct Fixture {
    LoopbackServer server;
    std::vector<std::string> bodies;
    std::vector<PooledTransfer> transfers;

    Fixture(int files, std::size_t size, std::size_t bytesPerSecond)
    {
        for (int i = 0; i < files; ++i) {
            bodies.push_back(bodyOf(size, i));
            ServedFile file;
            file.body = bodies.back();
            file.bytesPerSecond = bytesPerSecond;
            const std::string target = "/video" + std::to_string(i);
            server.serveFile(target, file);
            PooledTransfer transfer;
            transfer.url = server.url(target);
            transfer.length = qint64(size);
            transfers.push_back(transfer);
        }
    }

    // Every transfer at once, each on a thread of its own as a synchronous transfer runs.
    void runAll(const std::shared_ptr<ServerConnections>& servers, ConnectionTuning tuning,
        std::chrono::milliseconds stallLimit = 5s)
    {
        std::vector<std::thread> threads;
        for (PooledTransfer& transfer : transfers)
            threads.emplace_back(
                [&transfer, servers, tuning, stallLimit] { transfer.run(servers, tuning, stallLimit); });
        for (std::thread& thread : threads)
            thread.join();
    }

    void expectEveryFileExact() const
    {
        for (std::size_t i = 0; i < transfers.size(); ++i) {
            EXPECT_EQ(transfers[i].end, SegmentedTransfer::End::Complete) << "file " << i;
            EXPECT_TRUE(transfers[i].received == bodies[i]) << "file " << i;
        }
    }
};

} // namespace

TEST(ServerConnectionsOnLoopback, SeveralTransfersTogetherKeepToTheServersLimit)
{
    // Alone, each would take four connections of a server that limits each one's speed.
    Fixture fixture(4, 1024 * 1024, 600'000);
    const auto servers = std::make_shared<ServerConnections>(3);

    fixture.runAll(servers, quickTuning(4));

    fixture.expectEveryFileExact();
    EXPECT_LE(fixture.server.peakBusyConnections(), 3);
    EXPECT_GE(fixture.server.peakBusyConnections(), 2) << "the transfers ran alongside";
    EXPECT_EQ(servers->busy(fixture.transfers.front().url), 0) << "every connection given back";
}

TEST(ServerConnectionsOnLoopback, WithoutASharedCountTheSameTransfersGoBeyondIt)
{
    // What the limit above stops: each transfer counting only its own connections.
    Fixture fixture(4, 1024 * 1024, 600'000);

    fixture.runAll(nullptr, quickTuning(4));

    fixture.expectEveryFileExact();
    EXPECT_GT(fixture.server.peakBusyConnections(), 3);
}

TEST(ServerConnectionsOnLoopback, TimeInLineIsNoStallOfTheServer)
{
    // One connection for both: the second waits in line longer than the stall limit.
    Fixture fixture(2, 300 * 1024, 400'000);
    const auto servers = std::make_shared<ServerConnections>(1);

    fixture.runAll(servers, quickTuning(4), 400ms);

    fixture.expectEveryFileExact();
    EXPECT_EQ(fixture.server.peakBusyConnections(), 1);
}

TEST(ServerConnectionsOnLoopback, RequestsReachTheServerInTheOrderTheyAsked)
{
    LoopbackServer server;
    for (const char* target : { "/a", "/b", "/c" }) {
        ScriptedResponse answer = ScriptedResponse::ok(std::string(20'000, 'x'), "video/mp4");
        answer.bytesPerSecond = 200'000;
        server.route("GET", target, answer);
    }
    const auto servers = std::make_shared<ServerConnections>(1);
    struct Asker {
        std::shared_ptr<HttpConnectionPool> pool;
        std::unique_ptr<HttpSession> session;
        std::unique_ptr<RangeFetch> fetch;
    };
    std::vector<Asker> askers(3);
    for (Asker& asker : askers) {
        asker.pool = HttpConnectionPool::create();
        ASSERT_TRUE(asker.pool);
        asker.pool->setServerConnections(servers);
        asker.session = HttpSession::open(asker.pool, "tarvik-test", 5s, 5s);
    }
    // They ask in the order c, a, b; the pools are driven a, b, c, so that the first to look
    // for a free connection is never the first in line.
    const auto ask = [&](int which, const char* target) {
        askers[std::size_t(which)].fetch = std::make_unique<RangeFetch>(*askers[std::size_t(which)].session,
            server.url(target), -1, -1, [](qint64, std::string_view) { return RangeFetch::Taken::Continue; });
        ASSERT_TRUE(askers[std::size_t(which)].fetch->start());
    };
    ask(2, "/c");
    ask(0, "/a");
    ask(1, "/b");
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    const auto allEnded = [&] {
        return std::ranges::all_of(askers, [](const Asker& asker) { return asker.fetch->ended(); });
    };
    while (!allEnded() && std::chrono::steady_clock::now() < deadline) {
        for (Asker& asker : askers) {
            asker.session->perform();
            if (asker.fetch->state() == RangeFetch::State::Answered)
                asker.fetch->accept();
            asker.session->poll(1ms);
        }
    }

    ASSERT_TRUE(allEnded());
    std::vector<std::string> order;
    for (const RecordedRequest& request : server.requests())
        order.push_back(request.target);
    EXPECT_EQ(order, (std::vector<std::string> { "/c", "/a", "/b" }));
    EXPECT_EQ(server.peakBusyConnections(), 1);
}

TEST(ServerConnectionsOnLoopback, ARedirectedTransferCountsWithTheServerItReaches)
{
    // The files are on one server; the first two are asked for at another, which sends each
    // there. Each transfer would take two connections alone.
    Fixture files(3, 512 * 1024, 600'000);
    LoopbackServer sender;
    std::vector<std::string> asked;
    for (std::size_t i = 0; i < files.transfers.size(); ++i) {
        if (i < 2) {
            const std::string target = "/sent" + std::to_string(i);
            sender.route("*", target, ScriptedResponse::redirect(files.transfers[i].url));
            files.transfers[i].url = sender.url(target);
        }
        asked.push_back(files.transfers[i].url);
    }
    const auto servers = std::make_shared<ServerConnections>(2);

    files.runAll(servers, quickTuning(2));

    files.expectEveryFileExact();
    EXPECT_LE(files.server.peakBusyConnections(), 2) << "the server the bytes came from";
    EXPECT_LE(sender.peakBusyConnections(), 2);
    for (const std::string& url : asked)
        EXPECT_EQ(servers->busy(url), 0) << url;
}

// Sent on to a server whose connections are all busy, a request waits in that server's line
// and is then asked there anew, without what it carried for the first server alone.
TEST(ServerConnectionsOnLoopback, ARequestSentOnToAFullServerWaitsForItsTurnThere)
{
    LoopbackServer first;
    LoopbackServer second;
    second.route("GET", "/v.mp4", ScriptedResponse::ok("the video", "video/mp4"));
    first.route("GET", "/v.mp4", ScriptedResponse::redirect(second.url("/v.mp4")));
    const auto servers = std::make_shared<ServerConnections>(1);
    const auto pool = HttpConnectionPool::create();
    ASSERT_TRUE(pool);
    pool->setServerConnections(servers);
    const auto session = HttpSession::open(pool, "tarvik-test", 5s, 300ms);
    ServerConnections::Place busy = servers->join(second.url("/"));
    ASSERT_TRUE(busy.admitted());

    HttpRequest request(*session);
    const std::string user = "someone";
    const std::string password = "secret";
    request.setCredentials(&user, &password);
    // Longer than the stall limit in line: no stall of the server.
    const auto freedAt = std::chrono::steady_clock::now() + 600ms;
    bool waited = false;
    const HttpRequest::Outcome opened = request.open(first.url("/v.mp4"), [&] {
        if (busy.holds() && std::chrono::steady_clock::now() >= freedAt) {
            waited = second.requests().empty();
            busy = {};
        }
        return false;
    });

    ASSERT_EQ(opened, HttpRequest::Outcome::Ok) << request.failureText();
    EXPECT_TRUE(waited) << "the second server was asked while it had no connection free";
    const HttpRequest::Read body = request.read(1024, {});
    EXPECT_EQ(body.data, "the video");
    EXPECT_EQ(request.effectiveUrl(), second.url("/v.mp4"));
    ASSERT_EQ(first.requests().size(), 1u);
    EXPECT_NE(first.requests()[0].header("Authorization"), "");
    ASSERT_EQ(second.requests().size(), 1u);
    EXPECT_EQ(second.requests()[0].header("Authorization"), "");
    request.read(1024, {});
    EXPECT_EQ(servers->busy(second.url("/")), 0);
    EXPECT_EQ(servers->busy(first.url("/")), 0);
}

// Two servers that send a request back and forth, each full whenever it comes: the request is
// begun again each time, and still ends after as many redirections as libcurl follows.
TEST(ServerConnectionsOnLoopback, ARequestSentBackAndForthBetweenFullServersEnds)
{
    LoopbackServer one;
    LoopbackServer two;
    one.route("*", "/x", ScriptedResponse::redirect(two.url("/x")));
    two.route("*", "/x", ScriptedResponse::redirect(one.url("/x")));
    const auto servers = std::make_shared<ServerConnections>(1);
    const auto pool = HttpConnectionPool::create();
    ASSERT_TRUE(pool);
    pool->setServerConnections(servers);
    const auto session = HttpSession::open(pool, "tarvik-test", 5s, 5s);
    ServerConnections::Place taken = servers->join(two.url("/"));
    ASSERT_TRUE(taken.admitted());
    std::string takenServer = two.url("/");
    std::string otherServer = one.url("/");

    HttpRequest request(*session);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    const HttpRequest::Outcome opened = request.open(one.url("/x"), [&] {
        // The request waits for the server taken here: that one is given up, the other taken.
        if (servers->busy(otherServer) == 0) {
            if (ServerConnections::Place next = servers->join(otherServer); next.admitted()) {
                taken = std::move(next);
                std::swap(takenServer, otherServer);
            }
        }
        return std::chrono::steady_clock::now() > deadline;
    });

    EXPECT_EQ(opened, HttpRequest::Outcome::Failed);
    EXPECT_EQ(request.failureText(), "too many redirects");
    EXPECT_LE(one.requests().size() + two.requests().size(), 45u);
}
