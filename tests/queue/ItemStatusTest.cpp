/*
 * Checks how ItemStatus reads the status text of a download. The text alone decides the kind, and
 * from it follow the finished and transferring states. Number texts also give a percentage, a
 * 64-bit count and a double, and the tables push these past their ranges to see them clamped
 * instead of overflowing.
 */
#include "queue/ItemStatus.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

using Kind = ItemStatus::Kind;

struct KindCase {
    const char* text;
    Kind kind;
};

// A number may have blanks around it, a sign, a fraction or an exponent, but nothing else: "inf",
// "nan" and "0x10", which strtod would accept, are Other. The fixed words must match in case, so
// "complete" and "Error" are Other too.
const KindCase kindCases[] = {
    { "0", Kind::Number },
    { "62", Kind::Number },
    { " 62 ", Kind::Number },
    { "45.5", Kind::Number },
    { "-3", Kind::Number },
    { "+7", Kind::Number },
    { ".5", Kind::Number },
    { "1e3", Kind::Number },
    { "99999999999999999999999999", Kind::Number },
    { "", Kind::Other },
    { " ", Kind::Other },
    { "-", Kind::Other },
    { "62%", Kind::Other },
    { "6 2", Kind::Other },
    { "inf", Kind::Other },
    { "nan", Kind::Other },
    { "0x10", Kind::Other },
    { "1,5", Kind::Other },
    { "Preparing (0%)", Kind::PageFetch },
    { "Preparing (45%)", Kind::PageFetch },
    { "Preparing...", Kind::PageFetch },
    { "1.2 MB so far..", Kind::BytesSoFar },
    { "512 Bytes so far..", Kind::BytesSoFar },
    { "Retrying in 4 s (2 of 5)", Kind::Retrying },
    { "Retrying in 120 s (5 of 5)", Kind::Retrying },
    { "Complete", Kind::Complete },
    { "ERROR", Kind::Error },
    { "Cancelled", Kind::Cancelled },
    { "complete", Kind::Other },
    { "Error", Kind::Other },
    { "Waiting", Kind::Other },
    { "Start Downloading...", Kind::Other },
    { "Link is not supported", Kind::Other },
};

TEST(ItemStatus, kindOfEachText)
{
    for (const KindCase& c : kindCases) {
        // Quotes make blank and empty texts visible in a failure message.
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(ItemStatus(c.text).kind(), c.kind);
    }
}

TEST(ItemStatus, finishedAndTransferringStates)
{
    EXPECT_TRUE(ItemStatus("Complete").isFinished());
    EXPECT_TRUE(ItemStatus("ERROR").isFinished());
    // Cancelled is a kind of its own but does not count as finished.
    EXPECT_FALSE(ItemStatus("Cancelled").isFinished());
    EXPECT_FALSE(ItemStatus("Waiting").isFinished());

    EXPECT_TRUE(ItemStatus("62").isTransferring());
    // A size counts as transferring just as a plain percentage does; the percentage inside a
    // "Preparing" text does not.
    EXPECT_TRUE(ItemStatus("3 KB so far..").isTransferring());
    EXPECT_FALSE(ItemStatus("Preparing (62%)").isTransferring());
    EXPECT_FALSE(ItemStatus("Complete").isTransferring());
}

struct PercentCase {
    const char* text;
    int percent;
};

// Ties show the rounding: 44.5 gives 44 and 45.5 gives 46, where rounding halves up would give 45
// and 46. Results stay within 0 to 100, and a text of another kind gives 0.
const PercentCase percentCases[] = {
    { "0", 0 },
    { "1", 1 },
    { "62", 62 },
    { "100", 100 },
    { "101", 100 },
    { "-1", 0 },
    { "-0.4", 0 },
    { "45.5", 46 }, // a half goes to the even neighbour
    { "44.5", 44 },
    { "0.5", 0 },
    { "99.5", 100 },
    { "45.4999", 45 },
    // Far beyond 32 and 64 bits: still a full bar, never a failure.
    { "2147483648", 100 },
    { "9223372036854775808", 100 },
    { "99999999999999999999999999", 100 },
    { "1e400", 100 },
    { "-1e400", 0 },
    { "1e-400", 0 },
    // No number at all.
    { "Preparing (45%)", 0 },
    { "Complete", 0 },
};

TEST(ItemStatus, percentIsRoundedHalfToEvenAndClamped)
{
    for (const PercentCase& c : percentCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ItemStatus(c.text).percent(), c.percent);
    }
}

TEST(ItemStatus, countKeepsLargeNumbersWithinSixtyFourBits)
{
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(ItemStatus("40000000").count(), 40000000);
    EXPECT_EQ(ItemStatus("4000000000").count(), 4000000000LL); // past 32 bits
    EXPECT_EQ(ItemStatus("2.5").count(), 2);
    // As a double this text becomes 2^63, one more than the largest 64-bit value, so it has to be
    // clamped before the conversion; a plain cast would be undefined.
    EXPECT_EQ(ItemStatus("9223372036854775807").count(), max);
    EXPECT_EQ(ItemStatus("99999999999999999999999999").count(), max);
    EXPECT_EQ(ItemStatus("1e400").count(), max);
    EXPECT_EQ(ItemStatus("-1e400").count(), min);
    // No number gives 0, which looks the same as the text "0"; kind() tells them apart.
    EXPECT_EQ(ItemStatus("Waiting").count(), 0);
}

TEST(ItemStatus, numberIsAlwaysFinite)
{
    EXPECT_DOUBLE_EQ(ItemStatus("1536").number(), 1536.0);
    // 1e400 is beyond the range of double and would become infinity; the largest finite value is
    // expected instead.
    EXPECT_EQ(ItemStatus("1e400").number(), std::numeric_limits<double>::max());
    EXPECT_EQ(ItemStatus("-1e400").number(), -std::numeric_limits<double>::max());
    // Too small for a double, so it ends as 0 and is still a valid number.
    EXPECT_EQ(ItemStatus("1e-400").number(), 0.0);
}

} // namespace
