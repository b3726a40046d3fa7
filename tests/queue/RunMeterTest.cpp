/*
 * Checks how speed and time left are worked out from byte counts, and what a meter keeps between
 * items and runs. Each row of the table goes through the static measure into a RunProgress, where
 * -1 means that the value cannot be told. The other tests use a meter object, whose counts go back
 * to zero with startRun and which gives no speed before a transfer has begun.
 */
#include "queue/RunMeter.h"

#include <gtest/gtest.h>

namespace {

struct MeterCase {
    const char* name;
    std::int64_t received, done, total, elapsedMs;
    std::int64_t bytesPerSecond, secondsLeft;
};

void PrintTo(const MeterCase& c, std::ostream* os)
{
    *os << c.name;
}

// Speed is received over elapsed time; time left is total minus done over that speed, rounded up
// and never below 0. With 1001 bytes to go at 1000 a second it reads 2.
const MeterCase meterCases[] = {
    { "a megabyte a second, three to go", 1 << 20, 1 << 20, 4 << 20, 1000, 1 << 20, 3 },
    { "no size: the speed only", 5000, 5000, -1, 2000, 2500, -1 },
    { "continued: the speed of this transfer, the rest of the file", 1000, 9000, 10000, 1000, 1000, 1 },
    { "nothing yet", 0, 0, 1000, 500, 0, -1 },
    { "no time gone", 100, 100, 1000, 0, -1, -1 },
    { "more than announced", 2000, 2000, 1000, 1000, 2000, 0 },
    { "half a second to go reads a second", 1000, 9500, 10000, 1000, 1000, 1 },
    { "a second and a byte to go reads two", 1000, 8999, 10000, 1000, 1000, 2 },
};

class Meters : public ::testing::TestWithParam<MeterCase> { };

TEST_P(Meters, tellSpeedAndTimeLeft)
{
    const MeterCase& c = GetParam();
    RunProgress progress;
    RunMeter::measure(progress, c.received, c.done, c.total, c.elapsedMs);
    EXPECT_EQ(progress.bytesPerSecond, c.bytesPerSecond);
    EXPECT_EQ(progress.secondsLeft, c.secondsLeft);
}

INSTANTIATE_TEST_SUITE_P(Transfers, Meters, ::testing::ValuesIn(meterCases));

TEST(RunMeter, countsWhatTheRunEndedAndStartsAfreshEachRun)
{
    RunMeter meter;
    meter.startRun();
    meter.countEnded(true);
    meter.countEnded(false);
    meter.countEnded(true);
    EXPECT_EQ(meter.summary(false).complete, 2);
    EXPECT_EQ(meter.summary(false).failed, 1);
    EXPECT_TRUE(meter.summary(true).cancelled);
    meter.startRun();
    EXPECT_EQ(meter.summary(false).complete, 0);
}

TEST(RunMeter, anItemBeforeItsTransferHasNoSpeed)
{
    RunMeter meter;
    meter.startItem();
    // Only startItem was called, so the byte counts passed below must not be turned into a speed.
    EXPECT_FALSE(meter.progressDue());
    const RunProgress progress = meter.progress(2, 5, 1000, 1000, 2000);
    EXPECT_EQ(progress.item, 2);
    EXPECT_EQ(progress.items, 5);
    EXPECT_EQ(progress.bytesPerSecond, -1);
    EXPECT_EQ(progress.secondsLeft, -1);
}

} // namespace
