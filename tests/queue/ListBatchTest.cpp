// Many addresses at once, as a second start or a batch hands them over.
#include "tests/queue/RunnerFixture.h"

#include <gmock/gmock.h>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Reads the addresses back in list order, so a test can check both what was added and where it
// went.
class ListBatchTest : public RunnerFixture {
protected:
    std::vector<std::string> addresses() const
    {
        std::vector<std::string> result;
        for (const DownloadItem& entry : m_list.items())
            result.push_back(entry.Video_URL);
        return result;
    }
};

TEST_F(ListBatchTest, aBatchIsAddedInOrderWithOneRefresh)
{
    m_commands.AddUrlToList("http://www.youtube.com/watch?v=listed");
    m_screen.refreshes.clear();

    const ListCommands::Added added = m_commands.AddUrlsToList(
        { "http://www.youtube.com/watch?v=a", "http://www.example.org/b", "http://www.youtube.com/watch?v=a",
            "http://www.youtube.com/watch?v=listed", " http://www.youtube.com/watch?v=a" });

    EXPECT_EQ(added.added, 3);
    EXPECT_EQ(added.alreadyListed, 2);
    EXPECT_EQ(added.leftOut, 0);
    EXPECT_THAT(addresses(),
        ElementsAre("http://www.youtube.com/watch?v=listed", "http://www.youtube.com/watch?v=a",
            "http://www.example.org/b", " http://www.youtube.com/watch?v=a"));
    EXPECT_EQ(item(1).statusText(), "Waiting");
    EXPECT_EQ(item(2).statusText(), "Link is not supported");
    EXPECT_EQ(m_screen.refreshes.size(), 1u);
    // Something was added: nothing to say.
    EXPECT_THAT(m_screen.notices, IsEmpty());
}

TEST_F(ListBatchTest, anAddressAlreadyListedSaysSo)
{
    m_commands.AddUrlToList("http://www.youtube.com/watch?v=a");
    EXPECT_THAT(m_screen.notices, IsEmpty());
    m_commands.AddUrlToList("http://www.youtube.com/watch?v=a");
    EXPECT_THAT(m_screen.notices, ElementsAre("Already in the list"));
    // A batch that adds nothing gives one notice with a count, not one for each repeat.
    m_commands.AddUrlsToList({ "http://www.youtube.com/watch?v=a", "http://www.youtube.com/watch?v=a" });
    EXPECT_THAT(m_screen.notices, ElementsAre("Already in the list", "2 addresses already in the list"));
    EXPECT_EQ(m_list.count(), 1);
}

TEST_F(ListBatchTest, addressesBeyondAFullListAreCountedAndSaidOnce)
{
    std::vector<std::string> batch;
    batch.reserve(DownloadList::MaxItems - 2);
    for (int i = 0; i < DownloadList::MaxItems - 2; ++i)
        batch.push_back("http://www.youtube.com/watch?v=" + std::to_string(i));
    EXPECT_EQ(m_commands.AddUrlsToList(batch).leftOut, 0);

    const ListCommands::Added added = m_commands.AddUrlsToList({ "http://www.youtube.com/watch?v=0",
        "http://x/1", "http://x/2", "http://x/3", "http://x/4", "http://x/5" });

    EXPECT_EQ(added.added, 2);
    EXPECT_EQ(added.alreadyListed, 1);
    EXPECT_EQ(added.leftOut, 3);
    EXPECT_EQ(m_list.count(), DownloadList::MaxItems);
    EXPECT_EQ(m_list.at(DownloadList::MaxItems - 1).Video_URL, "http://x/2");
    EXPECT_THAT(
        m_screen.notices, ElementsAre("3 addresses were left out: the list holds at most 32767 items"));
    EXPECT_EQ(m_screen.refreshes.size(), 2u);
}

} // namespace
