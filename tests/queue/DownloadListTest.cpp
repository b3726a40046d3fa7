/*
 * Exercises the download list through its public calls: adding, overwriting, removing and moving
 * items, then the lasting ids, and last what observers hear. Two kinds of number run through the
 * tests: the one-based ID, which is renumbered with each change of order, and the ItemId, which
 * stays with its item. An address normally stands in the list once, but a rewrite can make two
 * items share one, and the next removal then rebuilds the list and keeps the first of them. Small
 * helpers build lists whose texts are derived from the address, so that a text that lands on the
 * wrong item shows up.
 */
#include "queue/DownloadList.h"

#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

// The addresses of the list in order, after checking that every ID is its position + 1.
std::vector<std::string> addresses(const DownloadList& list)
{
    std::vector<std::string> result;
    for (int p = 0; p < list.count(); ++p) {
        EXPECT_EQ(list.at(p).ID, p + 1) << "at position " << p;
        result.push_back(list.at(p).Video_URL);
    }
    return result;
}

// Each text contains its item's address, which lets a test see whether texts followed their item
// or which of two twins survived. The check on AddItem doesn't catch a repeated address, since
// that is accepted too.
DownloadList listOf(const std::vector<std::string>& urls)
{
    DownloadList list;
    for (const std::string& url : urls)
        EXPECT_TRUE(list.AddItem(url, "name of " + url, "status of " + url, "size of " + url));
    return list;
}

// With no items the upper bound is count - 1 = -1, so a loop from 0 up to it doesn't run.
TEST(DownloadList, startsEmptyWithoutStorage)
{
    DownloadList list;
    EXPECT_TRUE(list.IsListEmpty());
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.upperBound(), -1);
    EXPECT_EQ(list.capacity(), 0u);
}

TEST(DownloadList, addNumbersInOrderAndFillsDefaults)
{
    DownloadList list;
    EXPECT_TRUE(list.AddItem("http://a", "a.flv", "", ""));
    EXPECT_TRUE(list.AddItem("http://b", "", "Link is not supported", "0"));
    EXPECT_TRUE(list.AddItem("http://c", "c.flv", "Waiting", "????"));
    EXPECT_FALSE(list.IsListEmpty());
    EXPECT_EQ(addresses(list), (std::vector<std::string> { "http://a", "http://b", "http://c" }));

    const DownloadItem& first = list.at(0);
    EXPECT_EQ(first.FileName, "a.flv");
    EXPECT_EQ(first.statusText(), "Waiting");
    EXPECT_EQ(first.FileSize, "????");
    const DownloadItem& second = list.at(1);
    EXPECT_EQ(second.FileName, "");
    EXPECT_EQ(second.statusText(), "Link is not supported");
    EXPECT_EQ(second.FileSize, "0");
}

// A repeated address returns true although nothing is added, so the result alone doesn't tell a
// caller whether the list grew. Different case or a trailing space makes another address, hence
// three items in the end.
TEST(DownloadList, duplicateTestIsExactText)
{
    DownloadList list = listOf({ "http://www.example.com/v?1" });
    EXPECT_TRUE(list.AddItem("http://www.example.com/v?1", "other", "other", "other"));
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.at(0).FileName, "name of http://www.example.com/v?1"); // nothing overwritten

    EXPECT_TRUE(list.AddItem("http://www.EXAMPLE.com/v?1", "", "", ""));
    EXPECT_TRUE(list.AddItem("http://www.example.com/v?1 ", "", "", ""));
    EXPECT_EQ(list.count(), 3);
}

TEST(DownloadList, duplicateTestSeesRewrittenAddresses)
{
    DownloadList list = listOf({ "http://a", "http://b" });
    list.setAddress(0, "http://c");
    EXPECT_TRUE(list.AddItem("http://a", "", "", ""));
    EXPECT_TRUE(list.AddItem("http://c", "", "", ""));
    EXPECT_EQ(addresses(list), (std::vector<std::string> { "http://c", "http://b", "http://a" }));

    EXPECT_TRUE(list.SetItem(2, "http://d", "", "", ""));
    EXPECT_TRUE(list.AddItem("http://d", "", "", ""));
    EXPECT_TRUE(list.AddItem("http://b", "", "", ""));
    EXPECT_EQ(addresses(list), (std::vector<std::string> { "http://c", "http://d", "http://a", "http://b" }));
    EXPECT_FALSE(list.contains("http://a "));
    EXPECT_TRUE(list.contains("http://d"));
}

// Two items that came to share an address are one again after a removal; once they no
// longer share it, a removal takes out the one item only.
TEST(DownloadList, sharedAddressesCollapseOnlyWhileShared)
{
    DownloadList list = listOf({ "http://1", "http://2", "http://3" });
    list.setAddress(2, "http://1");
    list.setAddress(2, "http://3");
    EXPECT_TRUE(list.RemoveItem(2));
    EXPECT_EQ(addresses(list), (std::vector<std::string> { "http://1", "http://3" }));

    list.setAddress(1, "http://1");
    list.setStatus(1, "ERROR");
    EXPECT_TRUE(list.AddItem("http://4", "", "", ""));
    EXPECT_TRUE(list.RemoveItem(3));
    EXPECT_EQ(addresses(list), (std::vector<std::string> { "http://1" }));
    EXPECT_EQ(list.at(0).statusText(), "status of http://1");
    EXPECT_FALSE(list.contains("http://3"));
    EXPECT_TRUE(list.AddItem("http://3", "", "", ""));
    EXPECT_EQ(list.count(), 2);
}

TEST(DownloadList, fieldWritesOutsideTheListChangeNothing)
{
    DownloadList list = listOf({ "http://a" });
    // With one item only position 0 exists. -1 and 1 are its direct neighbours, and the two ends
    // of int would expose arithmetic done on a position before its range is checked.
    for (const int position : { -1, 1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() }) {
        list.setStatus(position, "s");
        list.setFileName(position, "f");
        list.setFileSize(position, "z");
        list.setAddress(position, "u");
    }
    EXPECT_EQ(addresses(list), (std::vector<std::string> { "http://a" }));
    EXPECT_FALSE(list.contains("u"));
    EXPECT_EQ(list.at(0).statusText(), "status of http://a");
}

// An empty text means "leave this field alone", so SetItem can't be used to clear one. ID 2
// addresses position 1.
TEST(DownloadList, setItemOverwritesOnlyGivenFields)
{
    DownloadList list = listOf({ "http://a", "http://b" });
    EXPECT_TRUE(list.SetItem(2, "", "my video.flv", "", ""));
    EXPECT_EQ(list.at(1).Video_URL, "http://b");
    EXPECT_EQ(list.at(1).FileName, "my video.flv");
    EXPECT_EQ(list.at(1).statusText(), "status of http://b");
    EXPECT_EQ(list.at(1).FileSize, "size of http://b");
    EXPECT_EQ(list.at(1).ID, 2);

    EXPECT_TRUE(list.SetItem(1, "http://x", "x.flv", "Complete", "1 MB"));
    EXPECT_EQ(list.at(0).Video_URL, "http://x");
    EXPECT_EQ(list.at(0).FileName, "x.flv");
    EXPECT_EQ(list.at(0).statusText(), "Complete");
    EXPECT_EQ(list.at(0).FileSize, "1 MB");
}

TEST(DownloadList, setItemOutsideTheListChangesNothing)
{
    DownloadList list = listOf({ "http://a" });
    // IDs start at 1, so 0 and 2 lie just outside a list of one. Subtracting 1 from the smallest
    // int to get a position would overflow, so the range has to be checked first. The call returns
    // true for an unknown ID as well.
    for (const int id : { 0, -1, 2, 32767, -32768, std::numeric_limits<int>::min() }) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(list.SetItem(id, "u", "f", "s", "z"));
    }
    EXPECT_EQ(list.at(0).Video_URL, "http://a");
    EXPECT_EQ(list.at(0).FileName, "name of http://a");

    DownloadList empty;
    EXPECT_TRUE(empty.SetItem(1, "u", "f", "s", "z"));
    EXPECT_TRUE(empty.IsListEmpty());
}

TEST(DownloadList, removeRenumbersAndKeepsTexts)
{
    DownloadList list = listOf({ "http://1", "http://2", "http://3", "http://4" });
    EXPECT_TRUE(list.RemoveItem(2));
    EXPECT_EQ(addresses(list), (std::vector<std::string> { "http://1", "http://3", "http://4" }));
    EXPECT_EQ(list.at(1).FileName, "name of http://3");
    EXPECT_EQ(list.at(1).statusText(), "status of http://3");
    EXPECT_EQ(list.at(2).FileSize, "size of http://4");
    for (int position = 0; position < list.count(); ++position)
        EXPECT_EQ(list.at(position).ID, position + 1);
    // The removed address may come back, as a new last item.
    EXPECT_TRUE(list.AddItem("http://2", "", "", ""));
    EXPECT_EQ(addresses(list), (std::vector<std::string> { "http://1", "http://3", "http://4", "http://2" }));
    EXPECT_EQ(list.at(3).ID, 4);
}

// An unknown ID is no failure while the list has items, so the call returns true; on an empty list
// it returns false.
TEST(DownloadList, removeOfAnUnknownIdLeavesTheList)
{
    DownloadList list = listOf({ "http://1", "http://2" });
    for (const int id : { 0, 3, -1 }) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(list.RemoveItem(id));
        EXPECT_EQ(addresses(list), (std::vector<std::string> { "http://1", "http://2" }));
    }
}

TEST(DownloadList, removeCollapsesEqualAddresses)
{
    const std::string message = "Video may be inappropriate and can not be downloaded";
    DownloadList list = listOf({ "http://1", "http://2", "http://3", "http://4" });
    list.setAddress(1, message);
    list.setAddress(3, message);
    list.setStatus(3, "ERROR");
    EXPECT_TRUE(list.RemoveItem(1));
    EXPECT_EQ(addresses(list), (std::vector<std::string> { message, "http://3" }));
    EXPECT_EQ(list.at(0).statusText(), "status of http://2"); // the first of them survives
    EXPECT_TRUE(list.AddItem(message, "", "", "")); // and the rebuilt list still knows its addresses
    EXPECT_EQ(list.count(), 2);
}

// After the last item goes, the capacity is back at 0, as in a new list, and numbering starts
// again at 1.
TEST(DownloadList, removingTheLastItemReleasesTheStorage)
{
    DownloadList list = listOf({ "http://only" });
    EXPECT_TRUE(list.RemoveItem(1));
    EXPECT_TRUE(list.IsListEmpty());
    EXPECT_EQ(list.capacity(), 0u);
    EXPECT_FALSE(list.RemoveItem(1));

    EXPECT_TRUE(list.AddItem("http://again", "", "", ""));
    EXPECT_EQ(list.at(0).ID, 1);
}

// The id is one-based, and expected holds the addresses in order after the move. The test uses the
// numbers "1" to count as addresses, so an item's address tells where it started.
struct MoveCase {
    const char* name;
    bool up;
    int count;
    int id;
    std::vector<std::string> expected;
};

const MoveCase moveCases[] = {
    { "up the third of five", true, 5, 3, { "1", "3", "2", "4", "5" } },
    { "up the last", true, 5, 5, { "1", "2", "3", "5", "4" } },
    { "up the first", true, 5, 1, { "1", "2", "3", "4", "5" } },
    { "up an unknown id", true, 5, 9, { "1", "2", "3", "4", "5" } },
    { "up the only one", true, 1, 1, { "1" } },
    { "down the third of five", false, 5, 3, { "1", "2", "4", "3", "5" } },
    { "down the first", false, 5, 1, { "2", "1", "3", "4", "5" } },
    { "down the last", false, 5, 5, { "1", "2", "3", "4", "5" } },
    { "down an unknown id", false, 5, 0, { "1", "2", "3", "4", "5" } },
    { "down the only one", false, 1, 1, { "1" } },
};

// A move past either end, or of an ID that isn't there, leaves the order as it was. The addresses
// helper also checks that IDs are renumbered to match the new order.
TEST(DownloadList, movesSwapNeighboursAndKeepIds)
{
    for (const MoveCase& c : moveCases) {
        SCOPED_TRACE(c.name);
        DownloadList list;
        for (int i = 1; i <= c.count; ++i)
            list.AddItem(std::to_string(i), "name " + std::to_string(i), "", "");
        if (c.up)
            list.MoveItemUp(c.id);
        else
            list.MoveItemDown(c.id);
        const std::vector<std::string> order = addresses(list);
        EXPECT_EQ(order, c.expected);
        for (int p = 0; p < list.count(); ++p)
            EXPECT_EQ(list.at(p).FileName, "name " + list.at(p).Video_URL); // texts travel with their item
    }
}

TEST(DownloadList, movesOnAnEmptyListDoNothing)
{
    DownloadList list;
    list.MoveItemUp(1);
    list.MoveItemDown(0);
    EXPECT_TRUE(list.IsListEmpty());
}

TEST(DownloadList, holdsAtMost32767Items)
{
    DownloadList list;
    // ASSERT rather than EXPECT, so that a failure ends the test at once instead of being reported
    // for thousands of items.
    for (int i = 1; i <= DownloadList::MaxItems; ++i)
        ASSERT_TRUE(list.AddItem(std::to_string(i), "", "", "")) << i;
    ASSERT_EQ(list.count(), 32767);
    EXPECT_EQ(list.at(32766).ID, 32767);

    // A new address is refused with false once the list is full, while one already listed still
    // returns true. The duplicate test therefore has to be decided before the limit is. Removing
    // one item makes room for exactly one more, which gets ID 32767 again.
    EXPECT_FALSE(list.AddItem("one too many", "", "", ""));
    EXPECT_EQ(list.count(), 32767);
    EXPECT_EQ(list.at(32766).Video_URL, "32767");
    EXPECT_TRUE(list.AddItem("100", "", "", "")); // an address already there is still accepted

    EXPECT_TRUE(list.RemoveItem(32767));
    EXPECT_TRUE(list.AddItem("fits again", "", "", ""));
    EXPECT_EQ(list.at(32766).ID, 32767);
    EXPECT_EQ(list.at(32766).Video_URL, "fits again");
}

} // namespace

namespace {

// Lists the lasting ids in order, so that one comparison shows both which items are left and how
// they are arranged.
std::vector<ItemId> ids(const DownloadList& list)
{
    std::vector<ItemId> result;
    for (const DownloadItem& item : list.items())
        result.push_back(item.id);
    return result;
}

// Removing ID 2 leaves 1, 3, 4, and moving ID 3 up gives 1, 4, 3, so the ids read before[0],
// before[3], before[2]. The removed item's id leads to row -1 and a null pointer. A position past
// the end yields ItemId::None, which itself belongs to no row.
TEST(DownloadListIds, anItemKeepsItsIdThroughRemovalsAndMovesAndIsFoundByIt)
{
    DownloadList list = listOf({ "http://1", "http://2", "http://3", "http://4" });
    const std::vector<ItemId> before = ids(list);
    for (const ItemId id : before)
        EXPECT_NE(id, ItemId::None);
    // A set drops repeats, so equal sizes mean that the ids are all different.
    EXPECT_EQ(std::set<ItemId>(before.begin(), before.end()).size(), before.size());

    list.RemoveItem(2);
    list.MoveItemUp(3); // "http://4" before "http://3"
    EXPECT_EQ(ids(list), (std::vector<ItemId> { before[0], before[3], before[2] }));
    EXPECT_EQ(list.rowOf(before[3]), 1);
    EXPECT_EQ(list.findItem(before[2])->Video_URL, "http://3");
    EXPECT_EQ(list.rowOf(before[1]), -1);
    EXPECT_EQ(list.findItem(before[1]), nullptr);
    EXPECT_EQ(list.idAt(2), before[2]);
    EXPECT_EQ(list.idAt(3), ItemId::None);
    EXPECT_EQ(list.rowOf(ItemId::None), -1);
}

TEST(DownloadListIds, theRebuildOfSharedAddressesKeepsTheSurvivorsIdsAndStates)
{
    DownloadList list = listOf({ "http://1", "http://2", "http://3" });
    list.setAddress(2, std::string("http://1")); // now shared with the first
    list.setState(0, ItemState::complete());
    const std::vector<ItemId> before = ids(list);
    list.RemoveItem(2);
    EXPECT_EQ(ids(list), (std::vector<ItemId> { before[0] }));
    EXPECT_EQ(list.at(0).state, ItemState::complete());
    EXPECT_EQ(list.rowOf(before[2]), -1);
}

// The same address returns under a new id. If the old id were handed out again, someone still
// holding it would write to an item that merely took the place of the one removed.
TEST(DownloadListIds, anIdIsNeverGivenAgainEvenAfterTheListWasEmptied)
{
    DownloadList list = listOf({ "http://1" });
    const ItemId first = list.idAt(0);
    list.RemoveItem(1);
    list.AddItem("http://1", "", "", "");
    EXPECT_NE(list.idAt(0), first);
    EXPECT_EQ(list.rowOf(first), -1);
}

TEST(DownloadListIds, writesByIdReachTheItemWhereverItIsAndNothingOnceItHasGone)
{
    DownloadList list = listOf({ "http://1", "http://2" });
    const ItemId second = list.idAt(1);
    list.MoveItemUp(2);
    list.setState(second, ItemState::transferred(45));
    list.setFileName(second, "two.flv");
    EXPECT_EQ(list.at(0).statusText(), "45");
    EXPECT_EQ(list.at(0).FileName, "two.flv");
    list.RemoveItem(1);
    list.setState(second, ItemState::complete());
    EXPECT_EQ(list.at(0).Video_URL, "http://1");
    EXPECT_EQ(list.at(0).statusText(), "status of http://1");
}

// Writes down what an observer hears, before and after.
class Heard : public DownloadListObserver {
public:
    // One list for all calls, so that their order can be compared too. A question mark marks the
    // call made before a change, as in "move? 0 1" followed by "move 0 1". The two numbers are
    // first and last row, from and to, or for a change the position and the field's number.
    std::vector<std::string> lines;
    void itemsAboutToBeInserted(int f, int l) override { add("insert?", f, l); }
    void itemsInserted(int f, int l) override { add("insert", f, l); }
    void itemsAboutToBeRemoved(int f, int l) override { add("remove?", f, l); }
    void itemsRemoved(int f, int l) override { add("remove", f, l); }
    void itemAboutToMove(int f, int t) override { add("move?", f, t); }
    void itemMoved(int f, int t) override { add("move", f, t); }
    void itemChanged(int p, Field field) override { add("change", p, static_cast<int>(field)); }
    void listAboutToBeReset() override { lines.emplace_back("reset?"); }
    void listReset() override { lines.emplace_back("reset"); }

private:
    void add(const char* what, int a, int b)
    {
        lines.push_back(std::string(what) + " " + std::to_string(a) + " " + std::to_string(b));
    }
};

TEST(DownloadListObserver, hearsEachChangeWithItsPositionsAndFieldAndNoWriteThatChangesNothing)
{
    using Field = DownloadListObserver::Field;
    DownloadList list = listOf({ "http://1", "http://2", "http://3" });
    Heard heard;
    list.addObserver(&heard);
    // The expected lines are built from the enumerators, so they hold whatever numbers the fields
    // have.
    const auto field = [](Field f) { return std::to_string(static_cast<int>(f)); };

    // Of these nine calls five are heard. The repeated address, the repeated state, the move up of
    // the first item and the unknown ID change nothing and stay silent. Positions are reported
    // zero-based: ID 3 is removed as "remove? 2 2". SetItem reports the file name alone, because
    // its other texts are empty.
    list.AddItem("http://4", "", "", "");
    list.AddItem("http://4", "", "", ""); // already listed
    list.setState(3, ItemState::transferred(5));
    list.setState(3, ItemState::transferred(5));
    list.SetItem(1, "", "one.flv", "", "");
    list.MoveItemUp(1); // first already
    list.MoveItemDown(1);
    list.RemoveItem(3);
    list.RemoveItem(9); // no such item
    EXPECT_EQ(heard.lines,
        (std::vector<std::string> { "insert? 3 3", "insert 3 3", "change 3 " + field(Field::Status),
            "change 0 " + field(Field::FileName), "move? 0 1", "move 0 1", "remove? 2 2", "remove 2 2" }));

    heard.lines.clear();
    list.removeObserver(&heard);
    list.AddItem("http://5", "", "", "");
    EXPECT_TRUE(heard.lines.empty());
}

TEST(DownloadListObserver, anObserverOrAListThatGoesFirstIsLetGo)
{
    DownloadList list = listOf({ "http://1" });
    {
        // The observer dies at the end of this block while the list lives on. It has to be off the
        // list by then, or the next AddItem would call a destroyed object.
        Heard gone;
        list.addObserver(&gone);
    }
    list.AddItem("http://2", "", "", "");
    EXPECT_EQ(list.count(), 2);

    Heard stays;
    {
        // The other way round, the list goes first, and the observer must not keep a pointer to
        // it.
        DownloadList shortLived = listOf({ "http://1" });
        shortLived.addObserver(&stays);
        EXPECT_EQ(stays.observed(), &shortLived);
    }
    EXPECT_EQ(stays.observed(), nullptr);
    // A copy is a list of its own, without the observers of the one copied.
    list.addObserver(&stays);
    // The copy keeps the ids of its items, so an ItemId tells items apart within one list but not
    // between a list and its copy.
    DownloadList copy = list;
    copy.AddItem("http://3", "", "", "");
    EXPECT_TRUE(stays.lines.empty());
    EXPECT_EQ(copy.idAt(0), list.idAt(0));
}

// The ids stand for positions 1, 4, 2, none and 4 again; the unknown and the repeated one are
// passed over. What is left forms two runs, 4 alone and 1 to 2. Taking the last run first keeps
// the positions of the earlier one valid. The callback gets the items from the back as well: 5, 3,
// 2.
TEST(DownloadListObserver, itemsRemovedTogetherGoAsOneRemovalPerRunOfNeighboursTheLastFirst)
{
    DownloadList list = listOf({ "http://1", "http://2", "http://3", "http://4", "http://5", "http://6" });
    Heard heard;
    list.addObserver(&heard);
    std::vector<std::string> told;
    list.removeItems({ list.idAt(1), list.idAt(4), list.idAt(2), ItemId::None, list.idAt(4) },
        [&](const DownloadItem& item) { told.push_back(item.Video_URL); });
    EXPECT_EQ(
        heard.lines, (std::vector<std::string> { "remove? 4 4", "remove 4 4", "remove? 1 2", "remove 1 2" }));
    EXPECT_EQ(told, (std::vector<std::string> { "http://5", "http://3", "http://2" }));
    EXPECT_EQ(addresses(list), (std::vector<std::string> { "http://1", "http://4", "http://6" }));
    // Asks for an item behind both removed runs, whose row went from 5 to 2, so a row remembered
    // from before would fail here.
    EXPECT_EQ(list.rowOf(list.idAt(2)), 2);
}

TEST(DownloadListObserver, itemsRemovedTogetherAmongSharedAddressesGoOneByOneAsRemoveItemTakesThem)
{
    DownloadList list = listOf({ "http://1", "http://2", "http://3", "http://4", "http://5" });
    list.setAddress(1, std::string("http://1"));
    // Both ids are read before the call starts. The rebuild after the first removal shifts
    // positions, but the second id still finds its item.
    list.removeItems({ list.idAt(2), list.idAt(4) });
    // The first removal's rebuild drops the second "http://1"; the third item goes all the same.
    EXPECT_EQ(addresses(list), (std::vector<std::string> { "http://1", "http://4" }));
}

TEST(DownloadListObserver, aRebuildIsHeardAsAReset)
{
    DownloadList list = listOf({ "http://1", "http://2", "http://3" });
    list.setAddress(2, std::string("http://1"));
    Heard heard;
    list.addObserver(&heard);
    list.RemoveItem(1);
    EXPECT_EQ(heard.lines, (std::vector<std::string> { "reset?", "reset" }));
}

} // namespace
