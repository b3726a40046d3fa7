/*
 * Checks how a file's bytes are divided among connections, and whether the bytes written make up
 * the whole file. A plan hands out a piece by take, moves it forward by advance and gets it back
 * by release, while done and missing tell what has arrived. The calls stand in for what
 * connections would report, so no network or file is needed. Ranges leave out their end: { 0, 400
 * } and { 400, 1000 } meet without sharing a byte.
 */
#include "transfer/ranges/RangePlan.h"

#include "transfer/ranges/WrittenRanges.h"

#include <gtest/gtest.h>

namespace {

// A bare braced list cannot stand in EXPECT_EQ, because the macro would split it at its commas;
// the parentheses of this call keep them together.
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
    // The piece stood at 200 and its end had moved to 600, so 400 of the 500 bytes counted and
    // brought it exactly to its end.
    EXPECT_TRUE(plan.finished(first->id));

    // It is free again and takes half of what the second still has.
    EXPECT_EQ(plan.advance(second->id, 100), 100);
    plan.release(first->id);
    const auto third = plan.take(100);
    ASSERT_TRUE(third);
    // The second piece stands at 700 with 300 bytes left, so the upper half starts at 850.
    EXPECT_EQ(third->next, 850);
    EXPECT_EQ(plan.piece(second->id)->end, 850);
    // Bytes handed out but not yet delivered still count as missing: 1000 - 700 = 300.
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
    // Two halves of 299 need 598 bytes, and 599 are left.
    EXPECT_TRUE(plan.canTake(299));
}

TEST(RangePlan, APieceRefusedBeforeItsFirstByteGoesBackToTheRequestBelow)
{
    RangePlan plan(1000);
    const auto first = plan.take(10);
    const auto second = plan.take(10);
    ASSERT_TRUE(first && second);
    // The second piece is [500, 1000) and has no byte yet. The first request's reach is still
    // 1000, so its end can move back from 500.
    plan.release(second->id);
    EXPECT_EQ(plan.piece(first->id)->end, 1000) << "the whole-file request fetches it anyway";
    // The one piece held has 1000 bytes, fewer than the 1200 that two halves of 600 need, so a
    // split cannot make this true.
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
    plan.advance(second->id, 100);
    plan.release(second->id);
    EXPECT_EQ(plan.piece(first->id)->end, 500) << "a gap lies between: no merge";
    EXPECT_EQ(plan.owned(), 1);

    // The waiting piece goes before any split: halving the first's [0, 500) would have given 250
    // as the start.
    const auto retaken = plan.take(10);
    ASSERT_TRUE(retaken);
    EXPECT_EQ(retaken->next, 600);
    EXPECT_EQ(retaken->end, 1000);
    EXPECT_EQ(plan.done(), ranges({ { 500, 600 } }));
}

TEST(RangePlan, ContinuesWithWhatIsMissingOnly)
{
    // The kept ranges come unsorted, overlapping and past the end of the file. The plan sorts
    // them, joins { 0, 100 } with { 50, 250 } and cuts { 990, 2000 } at 1000.
    RangePlan plan(1000, { { 600, 700 }, { 0, 100 }, { 50, 250 }, { 990, 2000 } });
    EXPECT_EQ(plan.missing(), 1000 - 250 - 100 - 10);
    EXPECT_EQ(plan.done(), ranges({ { 0, 250 }, { 600, 700 }, { 990, 1000 } }));
    const auto gap = plan.take(1);
    ASSERT_TRUE(gap);
    // The gaps are [250, 600) and [700, 990). The piece ends where the kept range at 600 begins,
    // so no kept byte is fetched again.
    EXPECT_EQ(gap->next, 250);
    EXPECT_EQ(gap->end, 600);
}

TEST(RangePlan, AnEmptyFileIsComplete)
{
    RangePlan plan(0);
    // With no bytes to wait for, the plan is complete before any take, and there is no piece to
    // hand out.
    EXPECT_TRUE(plan.complete());
    EXPECT_FALSE(plan.take(1));
}

// Once the file goes in pieces, the request for the whole file ends at its piece and every
// later one asks for a piece of the plan's size; a request left alone takes back the
// untouched pieces its reach covers, never bytes another connection has.
TEST(RangePlan, PiecesOfTheChosenSizeAndARequestLeftAloneTakesBackWhatIsUntouched)
{
    RangePlan plan(1000);
    const auto whole = plan.take(10);
    ASSERT_TRUE(whole);
    plan.advance(whole->id, 100);
    // The request stands at 100, so a piece of 200 ends at 300. Its reach stays at 1000, since the
    // request already sent asked for everything; [300, 1000) is now free for others.
    plan.setPieceSize(200);
    EXPECT_EQ(plan.piece(whole->id)->end, 300);
    EXPECT_EQ(plan.piece(whole->id)->reach, 1000);

    const auto second = plan.take(10);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->next, 300);
    EXPECT_EQ(second->end, 500);
    const auto third = plan.take(10);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->next, 500);
    EXPECT_EQ(third->end, 700);

    // The second got some bytes and was refused; the third got none.
    plan.advance(second->id, 50);
    plan.release(second->id);
    plan.release(third->id);
    // The third's untouched [500, 700) lies within the reach of 1000, but bytes 300 to 350 right
    // after this piece's end are already done, so the end cannot move on.
    plan.extend(whole->id);
    EXPECT_EQ(plan.piece(whole->id)->end, 300) << "the second's bytes are not fetched twice";

    const auto again = plan.take(10);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->next, 350) << "the lowest waiting bytes first";
    // Only 150 bytes, although 200 are allowed: the piece stops where the third's released piece
    // starts.
    EXPECT_EQ(again->end, 500);
    plan.advance(again->id, 150);
    plan.release(again->id);
    // Lowest waiting now: [500, 700) of the third, then [700, 1000) capped at 200.
    const auto next = plan.take(10);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->next, 500);
    EXPECT_EQ(next->end, 700);
    plan.release(next->id);
    plan.advance(whole->id, 200);
    EXPECT_TRUE(plan.finished(whole->id));
    // Delivered are [0, 300) by the whole-file request and [300, 500) by the second piece and its
    // successor.
    EXPECT_EQ(plan.missing(), 500);
}

TEST(WrittenRanges, TheFileIsWholeOnlyWhenItsBytesWereWrittenExactlyOnce)
{
    // kept is what an earlier run left, writes is what this one adds in the order given, and
    // ranges is the merged result of both.
    struct Case {
        const char* name;
        std::vector<ByteRange> kept;
        std::vector<ByteRange> writes;
        bool whole;
        std::vector<ByteRange> ranges;
    } cases[] = {
        { "in order", {}, { { 0, 400 }, { 400, 1000 } }, true, { { 0, 1000 } } },
        { "out of order", {}, { { 600, 1000 }, { 0, 300 }, { 300, 600 } }, true, { { 0, 1000 } } },
        { "kept and continued", { { 0, 100 }, { 500, 600 } }, { { 100, 500 }, { 600, 1000 } }, true,
            { { 0, 1000 } } },
        { "a hole", {}, { { 0, 400 }, { 401, 1000 } }, false, { { 0, 400 }, { 401, 1000 } } },
        { "a byte twice", {}, { { 0, 500 }, { 499, 1000 } }, false, { { 0, 1000 } } },
        { "a piece inside another", {}, { { 0, 1000 }, { 200, 300 } }, false, { { 0, 1000 } } },
        { "over a kept one", { { 0, 100 } }, { { 50, 1000 } }, false, { { 0, 1000 } } },
        { "beyond the end", {}, { { 0, 1001 } }, false, { { 0, 1001 } } },
        { "short of the end", {}, { { 0, 999 } }, false, { { 0, 999 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WrittenRanges written(c.kept);
        for (const ByteRange& range : c.writes)
            written.add(range.begin, range.end);
        // The merged ranges alone cannot answer this: "in order" and "a byte twice" both end as {
        // 0, 1000 }, yet in the second byte 499 was written twice. An overlap has to be remembered
        // apart from the merge.
        EXPECT_EQ(written.coverExactly(1000), c.whole);
        EXPECT_EQ(written.ranges(), c.ranges);
    }
}

// Pieces of the chosen size, and the last one takes a rest smaller than the smallest piece
// asked for instead of leaving it to a request of its own.
TEST(RangePlan, NoPieceIsLeftSmallerThanTheSmallestAskedFor)
{
    RangePlan plan(1007);
    const auto whole = plan.take(10);
    ASSERT_TRUE(whole);
    plan.setPieceSize(200);
    std::vector<std::pair<qint64, qint64>> pieces;
    // The first piece now ends at 200, which leaves [200, 1007). At 800 there are 207 bytes left;
    // a cut at 1000 would leave 7, below the smallest size of 10, so the fourth piece takes them
    // too.
    for (int i = 0; i < 4; ++i) {
        const auto piece = plan.take(10);
        ASSERT_TRUE(piece);
        pieces.emplace_back(piece->next, piece->end);
    }
    EXPECT_EQ(pieces,
        (std::vector<std::pair<qint64, qint64>> { { 200, 400 }, { 400, 600 }, { 600, 800 }, { 800, 1007 } }));
}
