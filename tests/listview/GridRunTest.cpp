/*
 * Runs a real download queue against a local server and edits the list through the grid in the
 * middle of a transfer. The runner reports each status to the screen, which passes it to the view
 * and then to the test's callback. On the first percentage below 100 the callback makes one edit,
 * and on each percentage of the current item it checks that no other row shows one. When the run
 * is over, the grid's names and statuses are compared with what that edit should lead to.
 */
#include "transfer/Download.h"
#include "queue/ItemStatus.h"
#include "resolve/LinkResolver.h"
#include "queue/ListCommands.h"
#include "queue/ListGrid.h"
#include "tests/support/LoopbackServer.h"
#include "queue/QueueRunner.h"
#include "tests/support/VideoPages.h"
#include "tests/listview/ViewFixture.h"

#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <functional>

namespace {

using namespace std::chrono_literals;
using Column = ListGrid::Column;

// The runner's screen as the window makes it: the grid calls go to the view.
class GridScreen : public QueueScreen {
public:
    // Keeps a reference, so the view has to outlive the screen.
    explicit GridScreen(DownloadListView& view)
        : m_view(view)
    {
    }

    void refreshList() override { m_view.refreshList(); }
    bool findCurrentRow(int id) override { return m_view.findCurrentRow(id); }
    void forgetCurrentRow() override { m_view.forgetCurrentRow(); }
    void showCurrentRowStatus(const std::string& status) override
    {
        // The view comes first, so the callback finds the new percentage already in the grid.
        m_view.showCurrentRowStatus(status);
        if (onStatus)
            onStatus(status);
    }
    void showRunState(RunState) override { }
    void showStartRefused() override { }
    void warn(const std::string&, const std::string&, Icon) override { }
    // Questions are answered with yes, so a run is not held up waiting for a user.
    bool confirm(const std::string&) override { return true; }
    void explainFailure(const std::string& reason) override { m_view.explainFailure(reason); }

    std::function<void(const std::string&)> onStatus;

private:
    DownloadListView& m_view;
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

// A run on the grid while the user edits the list through the grid: the
// transfer's percentages keep going to the current item's row.
class GridRunTest : public ViewFixture, public ::testing::WithParamInterface<EditCase> {
protected:
    GridRunTest()
        : m_resolver(m_download, m_tmp.filePath(QStringLiteral("Parse.qpx")).toStdString())
        , m_screen(m_view)
        , m_runner(m_list, m_download, m_resolver, m_screen, [] { return true; })
        , m_commands(m_list, m_screen, m_runner)
    {
        m_download.setTimeouts(5s, 5s);
        m_runner.setDownloadFolder(m_tmp.filePath(QStringLiteral("videos")).toStdString());
    }

    // The grid row that shows address, -1 for none.
    int rowOf(const std::string& address)
    {
        // Goes through the rows with the adapter's own first and next calls, since an edit or
        // refresh may have changed which row shows the address.
        for (int row = adapter().firstRow(); row != -1; row = adapter().sibling(row, ListGrid::Sibling::Next))
            if (records()->record(row).fullUrl.toStdString() == address)
                return row;
        return -1;
    }
    void selectOnly(int row)
    {
        // A move takes the first selected row, so a selection left from before could send the
        // command to another item.
        grid().selectionModel()->clearSelection();
        adapter().setCellSelected({ row, Column::StatusColumn }, true);
    }

    // The order of these members matters: each is built from ones above it, and destruction runs
    // the other way, so runner and commands go before the list's view, the download and the folder
    // they use.
    QTemporaryDir m_tmp;
    LoopbackServer m_server;
    Download m_download;
    LinkResolver m_resolver;
    GridScreen m_screen;
    QueueRunner m_runner;
    ListCommands m_commands;
};

TEST_P(GridRunTest, TheCurrentItemsRowGetsItsProgress)
{
    const EditCase& c = GetParam();
    // This finished item stands above the current one. Removing it, or moving the current item up,
    // shifts the current item from position 1 to 0 during its transfer.
    m_list.AddItem(m_server.url("/www.putfile.com/done"), "done.flv", "Complete", "1 KB");
    // The body has to be large enough to report a percentage below 100, or the edit would never
    // take place.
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
        // The runner's index is checked against the list before use, because the callback may run
        // when there is no current item or after the list has shrunk. The address then tells
        // whether the index still means the watched item.
        const bool transferringCurrent
            = position >= 0 && position < m_list.count() && m_list.at(position).Video_URL == current;
        if (!ItemStatus(status).isNumber() || !transferringCurrent)
            return;
        // Counted before the edit below, so the status that triggers the edit does not count as
        // one after it.
        if (edited)
            ++numbersAfterEdit;
        // No row but the current item's shows a percentage.
        for (int row = adapter().firstRow(); row != -1;
             row = adapter().sibling(row, ListGrid::Sibling::Next)) {
            const auto& record = records()->record(row);
            if (ItemStatus(record.Status.toStdString()).isNumber() && record.fullUrl.toStdString() != current)
                misplaced.push_back(record.fullUrl.toStdString() + " shows " + record.Status.toStdString());
        }
        // One edit per run; at 100 it would be too late to see later percentages follow the item.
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

    // The transfers and the callback run inside this call, and the checks after it see the
    // finished run.
    m_runner.ToggleDownloading();

    ASSERT_TRUE(edited);
    // Unless the item went, its transfer went on showing in the grid.
    EXPECT_EQ(numbersAfterEdit > 0, c.edit != Edit::RemoveCurrent);
    // The message is evaluated only on failure, so front() is not called on an empty vector.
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

} // namespace
