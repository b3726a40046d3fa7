// Several items' work under way at once: how many, in which order they begin,
// and how a stop and a failure end the run.

#include "queue/SeveralAtOnce.h"

#include "platform/MessagePump.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Items of work that each wait through their pump a number of times.
struct Plan {
    explicit Plan(std::vector<int> waitsOfEach)
        : waits(std::move(waitsOfEach))
    {
    }

    std::vector<int> waits;
    std::size_t handedOut = 0;
    int underWay = 0;
    int most = 0;
    std::vector<std::string> story;
    // Which item's work was about to go on, each time.
    std::vector<std::size_t> entered;
    std::function<bool(std::size_t)> failsAt = [](std::size_t) { return false; };

    SeveralAtOnce::Next next()
    {
        return [this]() -> SeveralAtOnce::Work {
            if (handedOut == waits.size())
                return {};
            const std::size_t item = handedOut++;
            return { [this, item] {
                        most = std::max(most, ++underWay);
                        story.push_back("begin " + std::to_string(item));
                        MessagePump pump(1h, 1000000);
                        for (int i = 0; i < waits[item]; ++i)
                            pump.passNow();
                        --underWay;
                        story.push_back("end " + std::to_string(item));
                        if (failsAt(item))
                            throw std::runtime_error("item " + std::to_string(item) + " failed");
                    },
                [this, item] { entered.push_back(item); } };
        };
    }
};

} // namespace

TEST(SeveralAtOnce, KeepsAsManyUnderWayAsAskedAndBeginsTheNextWhenOneEnds)
{
    Plan plan({ 5, 1, 1, 4, 1 });
    SeveralAtOnce several;
    MessagePump pump;

    several.run(2, plan.next(), {}, pump);

    EXPECT_EQ(plan.most, 2);
    EXPECT_EQ(plan.story,
        (std::vector<std::string> { "begin 0", "begin 1", "end 1", "begin 2", "end 2", "begin 3", "end 0",
            "begin 4", "end 4", "end 3" }));
}

TEST(SeveralAtOnce, OneAtATimeIsOneAfterAnother)
{
    Plan plan({ 2, 1, 3 });
    SeveralAtOnce several;
    MessagePump pump;

    several.run(1, plan.next(), {}, pump);

    EXPECT_EQ(plan.story,
        (std::vector<std::string> { "begin 0", "end 0", "begin 1", "end 1", "begin 2", "end 2" }));
    // Each item's work is told before each of its turns: its first, and one after each wait.
    EXPECT_EQ(plan.entered, (std::vector<std::size_t> { 0, 0, 0, 1, 1, 2, 2, 2, 2 }));
}

TEST(SeveralAtOnce, AfterAStopNothingMoreBeginsAndWhatRunsEndsItsOwnWay)
{
    Plan plan({ 3, 3, 3, 3 });
    bool stop = false;
    SeveralAtOnce several;
    MessagePump pump;
    const auto next = plan.next();

    several.run(
        2,
        [&]() -> SeveralAtOnce::Work {
            auto work = next();
            if (plan.handedOut == 2)
                stop = true;
            return work;
        },
        [&] { return stop; }, pump);

    EXPECT_EQ(plan.handedOut, 2u);
    EXPECT_EQ(plan.story, (std::vector<std::string> { "begin 0", "begin 1", "end 0", "end 1" }));
}

TEST(SeveralAtOnce, WorkHandedOverLaterJoinsTheRunGoingOn)
{
    // The third item is listed while the first two run.
    Plan plan({ 4, 4 });
    SeveralAtOnce several;
    MessagePump pump;
    const auto next = plan.next();
    int asked = 0;

    several.run(
        3,
        [&]() -> SeveralAtOnce::Work {
            if (++asked == 4)
                plan.waits.push_back(1);
            return next();
        },
        {}, pump);

    EXPECT_EQ(plan.handedOut, 3u);
    EXPECT_EQ(plan.story.back(), "end 1");
}

TEST(SeveralAtOnce, WorkThatFailsEndsAloneAndTheFailureComesWhenTheRunHasWoundDown)
{
    Plan plan({ 1, 3, 1 });
    plan.failsAt = [](std::size_t item) { return item == 0; };
    SeveralAtOnce several;
    MessagePump pump;

    EXPECT_THROW(several.run(2, plan.next(), {}, pump), std::runtime_error);

    EXPECT_EQ(plan.handedOut, 3u);
    EXPECT_EQ(plan.underWay, 0);
}
