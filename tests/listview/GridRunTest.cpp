#include "queue/ItemStatus.h"
#include "queue/ListCommands.h"
#include "queue/ListGrid.h"
#include "queue/QueueRunner.h"
#include "resolve/LinkResolver.h"
#include "settings/DownloadFolderSetting.h"
#include "tests/listview/ViewFixture.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestFiles.h"
#include "tests/support/VideoPages.h"
#include "transfer/Download.h"
#include "transfer/files/PartFile.h"

#include <QDir>
#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <functional>

namespace {

using namespace std::chrono_literals;
using Column = ListGrid::Column;

// The runner's screen as the window makes it: the grid calls go to the view.
class GridScreen : public QueueScreen, private DownloadListObserver {
public:
    // Hears of the list's status changes, as long as it lives.
    GridScreen(DownloadListController& view, DownloadList& list)
        : m_view(view)
        , m_list(list)
    {
        list.addObserver(this);
    }
    ~GridScreen() override { m_list.removeObserver(this); }

    void refreshList() override { m_view.refreshList(); }
    void showCurrentItem(ItemId id) override { m_view.followItem(id); }
    void itemChanged(int position, Field field) override
    {
        if (field == Field::Status && onStatus)
            onStatus(m_list.at(position).statusText());
    }
    void showRunState(RunState) override { }
    void showStartRefused() override { }
    void warn(const std::string&, const std::string&, Icon) override { }
    void ask(const std::string&, Answered answered) override { answered(true); }
    void explainFailure(ItemId, const std::string& reason) override { m_view.explainFailure(reason); }

    std::function<void(const std::string&)> onStatus;

private:
    DownloadListController& m_view;
    DownloadList& m_list;
};

enum class Edit { RemoveEarlier, MoveCurrentDown, MoveCurrentUp, AddAddress, RemoveCurrent };

struct EditCase {
    // Also becomes part of the test's name, so it may hold just letters, digits and underscores.
    const char* name;
    Edit edit;
    std::vector<std::string> after; // file name and status, in list order
};

// GoogleTest finds this by argument lookup and prints the case's name in place of its raw bytes.
void PrintTo(const EditCase& c, std::ostream* out)
{
    *out << c.name;
}

// A run on the grid while the user edits the list through the grid.
class GridRunFixture : public ViewFixture {
protected:
    GridRunFixture()
        : m_resolver(m_download.setup(), m_tmp.filePath(QStringLiteral("Parse.qpx")).toStdString())
        , m_screen(m_view, m_list)
        , m_runner(m_list, m_download, m_resolver, m_screen, [] { return true; })
        , m_commands(m_list, m_screen, m_runner)
    {
        m_download.setTimeouts(5s, 5s);
        m_folder.setGiven(m_tmp.filePath(QStringLiteral("videos")));
        m_runner.setDownloadFolder(m_folder);
    }

    // The grid row that shows address, -1 for none.
    int rowOf(const std::string& address)
    {
        for (int row = adapter().firstRow(); row != -1; row = adapter().sibling(row, ListGrid::Sibling::Next))
            if (model()->itemAt(row)->Video_URL == address)
                return row;
        return -1;
    }
    void selectOnly(int row)
    {
        grid().selectionModel()->clearSelection();
        adapter().setCellSelected({ row, Column::StatusColumn }, true);
    }

    QTemporaryDir m_tmp;
    DownloadFolderSetting m_folder;
    LoopbackServer m_server;
    Download m_download;
    LinkResolver m_resolver;
    GridScreen m_screen;
    QueueRunner m_runner;
    ListCommands m_commands;
};

// The transfer's percentages keep going to the current item's row.
class GridRunTest : public GridRunFixture, public ::testing::WithParamInterface<EditCase> { };

TEST_P(GridRunTest, TheCurrentItemsRowGetsItsProgress)
{
    const EditCase& c = GetParam();
    m_list.AddItem(m_server.url("/www.putfile.com/done"), "done.flv", "Complete", "1 KB");
    const std::string current = serveVideoPage(m_server, "current.flv", std::string(200000, 'v'));
    m_commands.AddUrlToList(current);
    const std::string next = serveVideoPage(m_server, "next.flv", "next");
    m_commands.AddUrlToList(next);
    const std::string added = serveVideoPage(m_server, "added.flv", "added");

    bool edited = false;
    int numbersAfterEdit = 0;
    std::vector<std::string> misplaced;
    m_screen.onStatus = [&](const std::string& status) {
        const int position = m_runner.CurrentIndex();
        const bool transferringCurrent
            = position >= 0 && position < m_list.count() && m_list.at(position).Video_URL == current;
        if (!ItemStatus(status).isNumber() || !transferringCurrent)
            return;
        if (edited)
            ++numbersAfterEdit;
        // No row but the current item's shows a percentage.
        for (int row = adapter().firstRow(); row != -1;
             row = adapter().sibling(row, ListGrid::Sibling::Next)) {
            const DownloadItem& item = *model()->itemAt(row);
            if (item.state.showsBar() && item.Video_URL != current)
                misplaced.push_back(item.Video_URL + " shows " + item.statusText());
        }
        if (edited || status == "100")
            return;
        edited = true;
        switch (c.edit) {
        case Edit::RemoveEarlier:
            selectOnly(rowOf(m_server.url("/www.putfile.com/done")));
            m_view.RemoveSelected();
            break;
        case Edit::MoveCurrentDown:
            selectOnly(rowOf(current));
            m_view.MoveSelectedDown();
            break;
        case Edit::MoveCurrentUp:
            selectOnly(rowOf(current));
            m_view.MoveSelectedUp();
            break;
        case Edit::AddAddress:
            m_commands.AddUrlToList(added);
            break;
        case Edit::RemoveCurrent:
            selectOnly(rowOf(current));
            m_view.RemoveSelected();
            break;
        }
    };

    m_runner.ToggleDownloading();

    ASSERT_TRUE(edited);
    // Unless the item went, its transfer went on showing in the grid.
    EXPECT_EQ(numbersAfterEdit > 0, c.edit != Edit::RemoveCurrent);
    EXPECT_TRUE(misplaced.empty()) << misplaced.front();
    std::vector<std::string> shown;
    for (int row = adapter().firstRow(); row != -1; row = adapter().sibling(row, ListGrid::Sibling::Next))
        shown.push_back(text(row, Column::FileNameColumn) + " " + text(row, Column::StatusColumn));
    EXPECT_EQ(shown, c.after);
}

// After MoveCurrentDown the next item stands above the current one. The run goes on downwards from
// there, so that item stays waiting under its placeholder name. An address added during the run is
// still fetched by it, and removing the current item does not keep the next from being downloaded.
INSTANTIATE_TEST_SUITE_P(Edits, GridRunTest,
    ::testing::Values(
        EditCase { "RemoveEarlier", Edit::RemoveEarlier, { "current.flv Complete", "next.flv Complete" } },
        EditCase { "MoveCurrentDown", Edit::MoveCurrentDown,
            { "done.flv Complete", "Waiting (Auto Detect) Waiting", "current.flv Complete" } },
        EditCase { "MoveCurrentUp", Edit::MoveCurrentUp,
            { "current.flv Complete", "done.flv Complete", "next.flv Complete" } },
        EditCase { "AddAddress", Edit::AddAddress,
            { "done.flv Complete", "current.flv Complete", "next.flv Complete", "added.flv Complete" } },
        EditCase { "RemoveCurrent", Edit::RemoveCurrent, { "done.flv Complete", "next.flv Complete" } }),
    [](const ::testing::TestParamInfo<EditCase>& testInfo) { return std::string(testInfo.param.name); });

// The files that this process holds open although they were deleted, under folder.
std::vector<std::string> deletedFilesHeldOpen(const std::string& folder)
{
    std::vector<std::string> held;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.starts_with(folder) && target.ends_with(" (deleted)"))
            held.push_back(target);
    }
    return held;
}

using RunningItemRemovalTest = GridRunFixture;

// Delete on the row being downloaded: its transfer stops at once and lets go of its part,
// which goes with the item, and the run goes on with the next item.
TEST_F(RunningItemRemovalTest, RemovingTheItemBeingDownloadedStopsItsTransferAndTheRunGoesOn)
{
    m_view.setRemovedItemHandler([this](const DownloadItem& item) { m_runner.itemRemoved(item); });
    m_view.setUnfinishedCheck(
        [this](const DownloadItem& item) { return m_runner.holdsUnfinishedDownload(item); });
    const std::string videos = m_tmp.filePath(QStringLiteral("videos")).toStdString();
    // Four seconds of video unless it is stopped.
    constexpr std::size_t Length = 400000;
    ScriptedResponse slow = ScriptedResponse::ok(std::string(Length, 'v'), "video/x-flv");
    slow.bytesPerSecond = Length / 4;
    m_server.route("GET", "/v/current.flv", slow);
    m_commands.AddUrlToList(servePutFilePage(m_server, "current.flv", "/v/current.flv"));
    m_commands.AddUrlToList(serveVideoPage(m_server, "next.flv", "next"));

    bool removed = false;
    std::vector<std::string> heldAfterRemoval;
    // From the removal on, what the process holds open is looked at while the run goes on.
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, &look, [&] {
        const std::vector<std::string> held = deletedFilesHeldOpen(videos);
        heldAfterRemoval.insert(heldAfterRemoval.end(), held.begin(), held.end());
    });
    m_screen.onStatus = [&](const std::string& status) {
        if (removed || !ItemStatus(status).isNumber())
            return;
        // Well under way, its bytes partly in the part and partly still in the writer's buffer.
        if (std::stoi(status) < 10)
            return;
        removed = true;
        grid().selectionModel()->clearSelection();
        click(0, Column::StatusColumn);
        m_prompt.setNextAnswer(QMessageBox::Yes);
        QTest::keyClick(&grid(), Qt::Key_Delete);
        look.start();
    };

    m_runner.ToggleDownloading();

    ASSERT_TRUE(removed);
    ASSERT_EQ(m_list.count(), 1);
    EXPECT_EQ(m_list.at(0).FileName, "next.flv");
    EXPECT_EQ(m_list.at(0).statusText(), "Complete");
    ASSERT_FALSE(m_prompt.asked().empty());
    EXPECT_EQ(m_prompt.asked().back().text, QStringLiteral("Remove 1 item and its unfinished download?"));
    // Stopped, not run to its end; nothing written into a deleted file; its part and record gone.
    EXPECT_LT(m_server.bodyBytesSent(), Length);
    EXPECT_TRUE(heldAfterRemoval.empty()) << heldAfterRemoval.front();
    EXPECT_EQ(folderEntries(QString::fromStdString(videos)), std::vector<std::string> { "next.flv" });
    EXPECT_FALSE(m_runner.Downloading());
}

} // namespace
