/*
 * Drives ConnectionGovernor with invented times and byte counts, so nothing sleeps and results do
 * not depend on the machine. simulate() runs a whole transfer and records how the connection count
 * grows; the later tests call toAdd(), opened() and refused() by hand to reach states the
 * simulation does not produce. In both, opened() follows when toAdd() has asked for connections.
 */
#include "transfer/ranges/ConnectionGovernor.h"

#include <gtest/gtest.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A transfer on a clock of our own: a link that gives each connection
// perConnection bytes a second, up to linkLimit in all.
struct SimulatedLink {
    double perConnection;
    double linkLimit;
    qint64 length;
};

struct Run {
    std::vector<int> connections; // the count after each addition
    int finalCount = 1;
};

// Added connections deliver at full speed from the next step, so the count of those still waiting,
// toAdd's last argument, stays 0.
Run simulate(const SimulatedLink& link, ConnectionTuning tuning = {})
{
    ConnectionGovernor governor(tuning);
    auto now = ConnectionGovernor::Clock::time_point {};
    const auto step = 10ms;
    double received = 0;
    int open = 1;
    Run run;
    while (received < double(link.length)) {
        // With 2e6 for each connection and a limit of 4e6, two connections reach 4e6 and four get
        // no more.
        const double speed = std::min(link.perConnection * open, link.linkLimit);
        // The factor 0.01 is the 10 ms step in seconds, so the two must change together; the cap
        // keeps the remaining length from going negative.
        received = std::min(double(link.length), received + speed * 0.01);
        now += step;
        const int wanted = governor.toAdd(now, qint64(received), link.length - qint64(received), open, 0);
        if (wanted > 0) {
            open += wanted;
            governor.opened(now, wanted);
            run.connections.push_back(open);
        }
    }
    run.finalCount = open;
    return run;
}

} // namespace

TEST(ConnectionGovernor, AddsWhereEachConnectionIsLimitedAndStopsWhereTheLinkIsFull)
{
    // A limit of 1e12 is never reached here, so speed grows with each connection. At 2e6 bytes a
    // second, 64 MiB takes one connection about 34 s, but 4 MiB only about 2 s, too short for a
    // second one.
    const qint64 mib = 1024 * 1024;
    struct Case {
        const char* name;
        SimulatedLink link;
        std::vector<int> connections;
    } cases[] = {
        { "each connection limited: doubles up to the limit", { 2e6, 1e12, 64 * mib }, { 2, 4, 8 } },
        { "one connection fills the link: one try, no more", { 100e6, 100e6, 2048 * mib }, { 2 } },
        { "two fill the link: the step to four shows no gain", { 2e6, 4e6, 64 * mib }, { 2, 4 } },
        { "soon done: no second connection", { 2e6, 1e12, 4 * mib }, {} },
        { "a fast link soon done: no second connection", { 1e9, 1e9, 1024 * mib }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(simulate(c.link).connections, c.connections);
    }
}

TEST(ConnectionGovernor, KeepsToItsLimit)
{
    ConnectionTuning tuning;
    tuning.limit = 3;
    // Doubling from two would give four; the limit cuts that step to one connection.
    EXPECT_EQ(simulate({ 2e6, 1e12, 256 * 1024 * 1024 }, tuning).connections, (std::vector<int> { 2, 3 }));
    tuning.limit = 1;
    EXPECT_EQ(simulate({ 2e6, 1e12, 256 * 1024 * 1024 }, tuning).connections, std::vector<int> {});
}

TEST(ConnectionGovernor, AddsNoMoreOnceTheServerRefusedOne)
{
    ConnectionGovernor governor({});
    auto now = ConnectionGovernor::Clock::time_point {};
    EXPECT_EQ(governor.toAdd(now, 1, 1'000'000'000, 1, 0), 0) << "the first byte starts the clock";
    now += 1s;
    EXPECT_EQ(governor.toAdd(now, 1'000'000, 1'000'000'000, 1, 0), 1);
    governor.opened(now, 1);
    governor.refused();
    now += 1s;
    // 2 MB came in the last second against 1 MB in the one before, yet the refusal outweighs the
    // gain.
    EXPECT_EQ(governor.toAdd(now, 3'000'000, 1'000'000'000, 1, 0), 0);
    EXPECT_FALSE(governor.adding());
}

TEST(ConnectionGovernor, WaitsForAddedConnectionsToDeliverBeforeJudging)
{
    ConnectionGovernor governor({});
    auto now = ConnectionGovernor::Clock::time_point {};
    governor.toAdd(now, 1, 1'000'000'000, 1, 0);
    now += 1s;
    ASSERT_EQ(governor.toAdd(now, 2'000'000, 1'000'000'000, 1, 0), 1);
    governor.opened(now, 1);
    // A slow answer to the new connection: no gain yet, but no verdict either.
    for (int i = 0; i < 20; ++i) {
        now += 100ms;
        // The total grows by 200,000 bytes every 100 ms, still the 2 MB/s of one connection.
        EXPECT_EQ(governor.toAdd(now, 2'000'000 + 200'000 * (i + 1), 1'000'000'000, 2, 1), 0);
    }
    EXPECT_TRUE(governor.adding());
    // It answered after 2 s: its speed is judged over four times that, not sooner.
    governor.toAdd(now, 6'000'000, 1'000'000'000, 2, 0);
    now += 1s;
    // 4 MB in this second is already twice the old speed, but only 1 s of the 8 s has passed.
    EXPECT_EQ(governor.toAdd(now, 10'000'000, 1'000'000'000, 2, 0), 0);
    now += 7s;
    // From 6 MB to 38 MB in 8 s is 4 MB/s, a clear gain, so two connections may become four.
    EXPECT_EQ(governor.toAdd(now, 38'000'000, 1'000'000'000, 2, 0), 2) << "4 MB/s against 2 MB/s before";
}
