// Synchronous work side by side on one thread: each piece waits through its
// event pump, and the others go on meanwhile.

#include "platform/Fibers.h"

#include "platform/MessagePump.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Drives the rounds as a run does: a round, then the events' pass.
void driveToTheEnd(Fibers& fibers)
{
    MessagePump pump;
    for (int rounds = 0; fibers.running() > 0 && rounds < 10000; ++rounds) {
        fibers.round();
        pump.passNow();
    }
}

TEST(Fibers, WorkThatWaitsLetsTheOthersGoOn)
{
    Fibers fibers;
    std::vector<std::string> steps;
    for (const char* name : { "a", "b", "c" }) {
        ASSERT_TRUE(fibers.start([&steps, name] {
            MessagePump pump(1h, 1000000);
            for (int i = 1; i <= 3; ++i) {
                steps.push_back(name + std::to_string(i));
                pump.passNow();
            }
        }));
    }

    driveToTheEnd(fibers);

    EXPECT_EQ(steps, (std::vector<std::string> { "a1", "b1", "c1", "a2", "b2", "c2", "a3", "b3", "c3" }));
    EXPECT_EQ(fibers.running(), 0u);
}

TEST(Fibers, EventsArePassedByTheDriverBetweenRounds)
{
    Fibers fibers;
    bool delivered = false;
    bool deliveredInsideWork = true;
    int passesBeforeDelivery = 0;
    QObject receiver;
    ASSERT_TRUE(fibers.start([&] {
        QTimer::singleShot(0, &receiver, [&] {
            delivered = true;
            deliveredInsideWork = Fibers::insideOne();
        });
        MessagePump pump(1h, 1000000);
        while (!delivered && passesBeforeDelivery < 1000) {
            ++passesBeforeDelivery;
            pump.passNow();
        }
    }));

    driveToTheEnd(fibers);

    EXPECT_TRUE(delivered);
    EXPECT_FALSE(deliveredInsideWork);
    EXPECT_LE(passesBeforeDelivery, 2);
}

TEST(Fibers, WorkThatFailsEndsAloneAndItsFailureReachesTheDriver)
{
    Fibers fibers;
    bool otherFinished = false;
    ASSERT_TRUE(fibers.start([] {
        MessagePump pump(1h, 1000000);
        pump.passNow();
        throw std::runtime_error("the disk is full");
    }));
    ASSERT_TRUE(fibers.start([&] {
        MessagePump pump(1h, 1000000);
        for (int i = 0; i < 3; ++i)
            pump.passNow();
        otherFinished = true;
    }));

    fibers.round();
    EXPECT_THROW(fibers.round(), std::runtime_error);
    EXPECT_EQ(fibers.running(), 1u);
    driveToTheEnd(fibers);
    EXPECT_TRUE(otherFinished);
}

// Enough of the stack for a deep walk, as a page parser's over nested elements takes.
int deepSum(int depth)
{
    volatile char frame[1024] = {};
    frame[0] = char(depth);
    return depth == 0 ? 0 : frame[0] / 255 + 1 + deepSum(depth - 1);
}

TEST(Fibers, WorkHasTheStackOfAThread)
{
    Fibers fibers;
    int sum = 0;
    ASSERT_TRUE(fibers.start([&] { sum = deepSum(4000); }));
    driveToTheEnd(fibers);
    EXPECT_EQ(sum, 4000);
}

// Work that waits for its network the way a request waits: as many times as it is told.
void waitForActivity(int times, const std::function<void()>& wait)
{
    MessagePump pump(1h, 1000000);
    for (int i = 0; i < times; ++i) {
        Fibers::yieldUntilActivity(wait);
        // The wait loop's own pass of the events, right after.
        pump.passNow();
    }
}

TEST(Fibers, ARoundInWhichEveryPieceWaitsForActivityWaitsOnceForAll)
{
    Fibers fibers;
    std::vector<std::string> waits;
    const std::function<void()> waitA = [&] { waits.emplace_back("a"); };
    const std::function<void()> waitB = [&] { waits.emplace_back("b"); };
    ASSERT_TRUE(fibers.start([&] { waitForActivity(3, waitA); }));
    ASSERT_TRUE(fibers.start([&] { waitForActivity(3, waitB); }));

    std::vector<std::size_t> waitsAfterRound;
    for (int round = 0; round < 4; ++round) {
        fibers.round();
        waitsAfterRound.push_back(waits.size());
    }

    // One wait a round, the first piece's; the pass right after a wait goes back to no round,
    // and the round in which both end waits for nothing.
    EXPECT_EQ(waits, (std::vector<std::string> { "a", "a", "a" }));
    EXPECT_EQ(waitsAfterRound, (std::vector<std::size_t> { 1, 2, 3, 3 }));
    EXPECT_EQ(fibers.running(), 0u);
}

TEST(Fibers, ARoundInWhichOnePieceWorksDoesNotWait)
{
    Fibers fibers;
    int waits = 0;
    const std::function<void()> wait = [&] { ++waits; };
    ASSERT_TRUE(fibers.start([&] { waitForActivity(6, wait); }));
    ASSERT_TRUE(fibers.start([] {
        MessagePump pump(1h, 1000000);
        for (int i = 0; i < 3; ++i)
            pump.passNow();
    }));

    // Three passes, and the round in which the working piece ends.
    for (int round = 0; round < 4; ++round)
        fibers.round();
    EXPECT_EQ(waits, 0);
    // The waiting piece alone now.
    fibers.round();
    EXPECT_EQ(waits, 1);
    driveToTheEnd(fibers);
}

TEST(Fibers, OutsideAnyWorkThereIsNothingToYieldTo)
{
    EXPECT_FALSE(Fibers::insideOne());
    EXPECT_FALSE(Fibers::yieldToOthers());
    bool waited = false;
    EXPECT_FALSE(Fibers::yieldUntilActivity([&] { waited = true; }));
    EXPECT_FALSE(waited);
}

} // namespace
