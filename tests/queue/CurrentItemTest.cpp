/*
 * Checks that a handle following one list entry keeps finding it while the list is edited around
 * it. Each table row makes one edit to a list of five whose third item is followed, and the
 * parameterised test then asks where the item is, whether it moved and where the walk goes on.
 * Status and file name are written through the handle as well, and must reach the item at its new
 * place or nothing at all once it has left. A last test covers the time before following starts
 * and after it stops.
 */
#include "queue/CurrentItem.h"

#include "queue/DownloadList.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

DownloadList listOf(const std::vector<std::string>& addresses)
{
    DownloadList list;
    for (const std::string& address : addresses)
        list.AddItem(address, "name of " + address, "", "");
    return list;
}

std::vector<std::string> addresses(const DownloadList& list)
{
    std::vector<std::string> result;
    for (const DownloadItem& item : list.items())
        result.push_back(item.Video_URL);
    return result;
}

// The edits name items by one-based ID, while the positions here are zero-based. Removing ID 1
// takes out "a", so "c" slides from position 2 to 1 and the walk goes on at 2. When the item has
// left, moved is true and the walk starts over at 0.
struct EditCase {
    const char* name;
    std::function<void(DownloadList&)> edit;
    int position; // where the current item is found after the edit, -1 when it left
    bool moved;
    int after; // where the walk goes on
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// raw bytes of the struct.
void PrintTo(const EditCase& c, std::ostream* os)
{
    *os << c.name;
}

// The current item is "c", the third of five, with the status the run gave it.
const EditCase editCases[] = {
    { "nothing changes", [](DownloadList&) {}, 2, false, 3 },
    { "an item added at the end", [](DownloadList& l) { l.AddItem("f", "", "", ""); }, 2, false, 3 },
    { "an earlier item removed", [](DownloadList& l) { l.RemoveItem(1); }, 1, true, 2 },
    { "a later item removed", [](DownloadList& l) { l.RemoveItem(5); }, 2, false, 3 },
    { "moved up", [](DownloadList& l) { l.MoveItemUp(3); }, 1, true, 2 },
    { "moved down", [](DownloadList& l) { l.MoveItemDown(3); }, 3, true, 4 },
    { "an earlier item moved past it", [](DownloadList& l) { l.MoveItemDown(2); }, 1, true, 2 },
    { "removed itself", [](DownloadList& l) { l.RemoveItem(3); }, -1, true, 0 },
    { "removed with the items before it",
        [](DownloadList& l) {
            // The highest ID goes first because each removal renumbers what follows. Removing 1,
            // 2, 3 in that order would take out "a", "c" and "e".
            l.RemoveItem(3);
            l.RemoveItem(2);
            l.RemoveItem(1);
        },
        -1, true, 0 },
    { "removed and added again", // a new item of the same address is another item
        [](DownloadList& l) {
            l.RemoveItem(3);
            l.AddItem("c", "", "", "");
        },
        -1, true, 0 },
    { "everything removed",
        [](DownloadList& l) {
            while (!l.IsListEmpty())
                l.RemoveItem(1);
        },
        -1, true, 0 },
    // Known by its id, not by what it shows.
    { "its status rewritten by someone else", [](DownloadList& l) { l.setStatus(2, "Waiting"); }, 2, false,
        3 },
    { "its address rewritten", [](DownloadList& l) { l.setAddress(2, "c2"); }, 2, false, 3 },
};

class CurrentItemEdits : public ::testing::TestWithParam<EditCase> { };

TEST_P(CurrentItemEdits, findTheItemWhereverTheEditPutIt)
{
    const EditCase& c = GetParam();
    DownloadList list = listOf({ "a", "b", "c", "d", "e" });
    CurrentItem current(list);
    current.follow(2);
    current.setStatus("Preparing (0%)");
    // Taken before the edit, since position 2 may belong to another item afterwards.
    const ItemId followed = list.idAt(2);

    c.edit(list);

    bool moved = false;
    EXPECT_EQ(current.locate(&moved), c.position);
    EXPECT_EQ(moved, c.moved);
    EXPECT_EQ(current.positionAfter(), c.after);
    if (c.position >= 0) {
        EXPECT_EQ(current.item()->id, followed);
        // Writes reach the item, which is still known by them afterwards.
        current.setStatus("45");
        current.setFileName("c.flv");
        EXPECT_EQ(list.at(c.position).statusText(), "45");
        EXPECT_EQ(list.at(c.position).FileName, "c.flv");
        EXPECT_EQ(current.locate(), c.position);
    } else {
        EXPECT_EQ(current.item(), nullptr);
        // The texts of a removed item go nowhere.
        const std::vector<std::string> before = addresses(list);
        current.setStatus("Complete");
        current.setFileName("x");
        for (const DownloadItem& item : list.items())
            EXPECT_NE(item.statusText(), "Complete") << item.Video_URL;
        EXPECT_EQ(addresses(list), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Edits, CurrentItemEdits, ::testing::ValuesIn(editCases),
    [](const ::testing::TestParamInfo<EditCase>& testInfo) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so spaces
        // and commas are replaced. The names must still differ after that.
        std::string name = testInfo.param.name;
        for (char& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(CurrentItem, followsNothingUntilToldAndAfterStop)
{
    DownloadList list = listOf({ "a" });
    CurrentItem current(list);
    EXPECT_EQ(current.locate(), -1);
    current.setStatus("Complete");
    EXPECT_EQ(list.at(0).statusText(), "Waiting");

    current.follow(0);
    EXPECT_EQ(current.locate(), 0);
    current.stop();
    EXPECT_FALSE(current.following());
    EXPECT_EQ(current.locate(), -1);
}

} // namespace
