/*
 * Plays several connections sharing one file: a piece is taken, advanced as bytes arrive and
 * released, and then the pieces, the missing count and the merged done ranges are compared with
 * positions worked out by hand. No bytes move here, only numbers. Ranges include their start and
 * exclude their end, and a piece is looked up again through the id that take returned.
 */
#include "transfer/RangePlan.h"

#include <gtest/gtest.h>

namespace {

// Gives a braced list the type that EXPECT_EQ needs to compare it with plan.done(); the macro
// could not deduce one from bare braces.
std::vector<ByteRange> ranges(std::initializer_list<ByteRange> list)
{
    return list;
}

} // namespace

TEST(RangePlan, AFreeConnectionTakesTheUpperHalfOfTheLargestPiece)
{
    RangePlan plan(1000);
    const auto first = plan.take(100);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->next, 0);
    EXPECT_EQ(first->end, 1000);
    EXPECT_EQ(plan.advance(first->id, 200), 200);

    const auto second = plan.take(100);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->next, 600) << "half of the 800 bytes still to come";
    EXPECT_EQ(second->end, 1000);
    EXPECT_EQ(plan.piece(first->id)->end, 600);
    EXPECT_EQ(plan.piece(first->id)->reach, 1000) << "its request would still deliver up to the end";

    // The first connection's bytes beyond its new end are not its own.
    EXPECT_EQ(plan.advance(first->id, 500), 400);
    EXPECT_TRUE(plan.finished(first->id));

    // It is free again and takes half of what the second still has.
    EXPECT_EQ(plan.advance(second->id, 100), 100);
    plan.release(first->id);
    const auto third = plan.take(100);
    ASSERT_TRUE(third);
    // The second piece ran from 700 to 1000, so its 300 open bytes split at 850.
    EXPECT_EQ(third->next, 850);
    EXPECT_EQ(plan.piece(second->id)->end, 850);
    EXPECT_EQ(plan.missing(), 300);
    EXPECT_EQ(plan.done(), ranges({ { 0, 700 } }));
}

TEST(RangePlan, PiecesBelowTwiceTheSmallestSizeAreNotSplit)
{
    RangePlan plan(1000);
    const auto first = plan.take(300);
    ASSERT_TRUE(first);
    plan.advance(first->id, 401);
    EXPECT_FALSE(plan.canTake(300)) << "599 bytes left: two halves of 300 do not fit";
    EXPECT_FALSE(plan.take(300));
    // The same 599 open bytes do hold two halves of 299, 598 in all.
    EXPECT_TRUE(plan.canTake(299));
}

TEST(RangePlan, APieceRefusedBeforeItsFirstByteGoesBackToTheRequestBelow)
{
    RangePlan plan(1000);
    const auto first = plan.take(10);
    const auto second = plan.take(10);
    ASSERT_TRUE(first && second);
    plan.release(second->id);
    EXPECT_EQ(plan.piece(first->id)->end, 1000) << "the whole-file request fetches it anyway";
    // The first piece has its 1000 bytes back, fewer than the 1200 that a split into two of 600
    // needs.
    EXPECT_FALSE(plan.canTake(600)) << "nothing waits";
    EXPECT_EQ(plan.advance(first->id, 1000), 1000);
    EXPECT_TRUE(plan.complete());
}

TEST(RangePlan, APieceLeftHalfDoneWaitsAndIsTakenWholeFirst)
{
    RangePlan plan(1000);
    const auto first = plan.take(10);
    const auto second = plan.take(10);
    ASSERT_TRUE(first && second);
    // Bytes 500 to 600 now separate the rest, 600 to 1000, from the first piece.
    plan.advance(second->id, 100);
    plan.release(second->id);
    EXPECT_EQ(plan.piece(first->id)->end, 500) << "a gap lies between: no merge";
    EXPECT_EQ(plan.owned(), 1);

    const auto retaken = plan.take(10);
    ASSERT_TRUE(retaken);
    EXPECT_EQ(retaken->next, 600);
    EXPECT_EQ(retaken->end, 1000);
    EXPECT_EQ(plan.done(), ranges({ { 500, 600 } }));
}

TEST(RangePlan, ContinuesWithWhatIsMissingOnly)
{
    RangePlan plan(1000, { { 600, 700 }, { 0, 100 }, { 50, 250 }, { 990, 2000 } });
    // The overlapping pair joins into 250 bytes, and the range reaching 2000 is clipped to the
    // file's last 10.
    EXPECT_EQ(plan.missing(), 1000 - 250 - 100 - 10);
    EXPECT_EQ(plan.done(), ranges({ { 0, 250 }, { 600, 700 }, { 990, 1000 } }));
    const auto gap = plan.take(1);
    ASSERT_TRUE(gap);
    EXPECT_EQ(gap->next, 250);
    EXPECT_EQ(gap->end, 600);
}

TEST(RangePlan, AnEmptyFileIsComplete)
{
    RangePlan plan(0);
    EXPECT_TRUE(plan.complete());
    EXPECT_FALSE(plan.take(1));
}
