// The runner against a real download folder: what the folder holds after each
// way an item can end, and what a hostile server can and cannot make it do.

#include "queue/ItemState.h"
#include "queue/ItemStatus.h"
#include "tests/queue/RunnerFixture.h"
#include "tests/support/RawListener.h"
#include "tests/support/TestFiles.h"
#include "tests/support/VideoPages.h"
#include "transfer/RetryPolicy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <stdexcept>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAreArray;

namespace {

// Bytes that repeat only every 251, so that a continue from the wrong place shows.
std::string patterned(std::size_t size)
{
    std::string body(size, '\0');
    // 31 and 251 have no common factor, so all 251 values come up before the pattern repeats. A
    // continue that is off by 1 MiB lands 149 places out of step, because 1048576 leaves 149 when
    // divided by 251.
    for (std::size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>(i * 31 % 251);
    return body;
}

// The head goes in as written, blank line included, so a test can leave out the length, or give
// two that disagree.
ScriptedResponse answer(std::string head, std::string body = {})
{
    ScriptedResponse response;
    response.head = std::move(head);
    response.body = std::move(body);
    return response;
}

class RunnerFilesTest : public RunnerFixture {
protected:
    // The folder has to exist before the test body runs, because many tests put an older file or a
    // link there ahead of the run.
    RunnerFilesTest() { QDir().mkpath(folder()); }

    QString file(const std::string& name) const { return folder() + u'/' + QString::fromStdString(name); }
    // Everything in the folder, hidden entries included: a temporary file left behind shows here.
    std::vector<std::string> entries() const { return folderEntries(folder()); }
    // A page whose video lies at target, answered with get (and head, when given).
    void addVideo(const std::string& target, const ScriptedResponse& get,
        const std::optional<ScriptedResponse>& head = std::nullopt)
    {
        // The routes are set before the page is listed, so whatever follows the listing finds them
        // in place.
        m_server.route("GET", target, get);
        if (head)
            m_server.route("HEAD", target, *head);
        // The page is named after the target without its leading slash: "/a/clip.flv" gives
        // "a/clip.flv". Videos of one file name in different directories therefore get pages of
        // their own. The target must not be empty.
        m_commands.AddUrlToList(servePutFilePage(m_server, target.substr(1), target));
    }
};

// One run takes ten items, each with an older file under the name it would write. Whatever way the
// answer goes wrong, the item must end in "ERROR" with its own reason and the older file must keep
// its content.
TEST_F(RunnerFilesTest, AnAnswerThatIsNotTheVideoLeavesTheOldFileAsItWas)
{
    // With no length in the head, only the closing of the connection ends the body. The announced
    // size in the cases that use this comes from the HEAD answer alone.
    const std::string withoutLength = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
    ScriptedResponse cut = ScriptedResponse::ok(std::string(20000, 'c'), "video/x-flv");
    // The head promises 20000 bytes and the connection ends after 6000.
    cut.closeAfterBodyBytes = 6000;
    // The copy keeps the cut at 6000 bytes and differs only in how the connection ends.
    ScriptedResponse reset = cut;
    reset.resetAtClose = true;
    struct Case {
        std::string name;
        ScriptedResponse get;
        std::optional<ScriptedResponse> head;
        std::string failure;
    } cases[] = {
        { "404.flv", ScriptedResponse::status("HTTP/1.1 404 Not Found", "<h1>gone</h1>"), std::nullopt,
            "status 404" },
        { "cut.flv", cut, ScriptedResponse::ok(std::string(20000, 'c')), "Could not read URL" },
        { "reset.flv", reset, ScriptedResponse::ok(std::string(20000, 'c')), "Could not read URL" },
        { "204.flv", answer("HTTP/1.1 204 No Content\r\n\r\n"), std::nullopt, "status 204" },
        { "304.flv", answer("HTTP/1.1 304 Not Modified\r\n\r\n"), std::nullopt, "status 304" },
        { "302.flv", answer("HTTP/1.1 302 Found\r\nContent-Length: 5\r\n\r\n", "moved"), std::nullopt,
            "status 302" },
        { "short.flv", answer(withoutLength, std::string(3000, 's')),
            answer("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n"), "announced 5000 bytes and sent 3000" },
        { "long.flv", answer(withoutLength, std::string(6000, 'l')),
            answer("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n"), "announced 5000 bytes and sent 6000" },
        { "lengths.flv", ScriptedResponse::ok("video"),
            answer("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 500\r\n\r\n"),
            "more than one length" },
    };
    std::vector<std::string> names;
    for (const auto& c : cases) {
        ASSERT_TRUE(writeFile(file(c.name), "the older video " + c.name));
        // Items are added in the order of the table, so the item and the failure at position i
        // belong to case i in the checks below.
        addVideo("/v/" + c.name, c.get, c.head);
        names.push_back(c.name);
    }
    // Refused outright: nothing listens where the page points.
    const std::string refused = "http://127.0.0.1:" + std::to_string(closedPort()) + "/v/refused.flv";
    m_server.route("GET", "/www.putfile.com/refused", ScriptedResponse::ok("<a href=\"" + refused + "\">"));
    m_commands.AddUrlToList(m_server.url("/www.putfile.com/refused"));
    ASSERT_TRUE(writeFile(file("refused.flv"), "the older video refused.flv"));
    names.emplace_back("refused.flv");

    m_runner.ToggleDownloading();

    // The extra failure is the refused address. This has to be an ASSERT, since the loop below
    // indexes the failures by case.
    ASSERT_EQ(m_screen.failures.size(), std::size(cases) + 1) << ::testing::PrintToString(m_screen.failures);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(item(int(i)).statusText(), "ERROR");
        EXPECT_THAT(m_screen.failures[i], HasSubstr(cases[i].failure));
    }
    // The refused item was added last, so its position is the number of cases.
    EXPECT_EQ(item(int(std::size(cases))).statusText(), "ERROR");
    EXPECT_THAT(m_screen.failures.back(), HasSubstr("Could not find URL"));
    // Each older file carries its own name in its text, so a file that ended up under another name
    // would show too.
    for (const std::string& name : names)
        EXPECT_EQ(readFile(file(name)), "the older video " + name);
    // The names must match exactly, so a part or temporary file left by any of the ten items fails
    // here.
    EXPECT_THAT(entries(), UnorderedElementsAreArray(names));
}

TEST_F(RunnerFilesTest, ACompletedItemLeavesExactlyWhatWasReceived)
{
    // The old file is far longer than the three new bytes, so writing over it in place without
    // cutting it would leave a tail of "O" behind.
    ASSERT_TRUE(writeFile(file("clip.flv"), std::string(50000, 'O')));
    // A read-only old file must not stop the item. On Linux, putting another file in its place
    // needs write permission on the folder, not on the file.
    QFile::setPermissions(file("clip.flv"), QFileDevice::ReadOwner);
    addVideo("/v/clip.flv", ScriptedResponse::ok("new", "video/x-flv"));

    m_runner.ToggleDownloading();

    EXPECT_EQ(item(0).statusText(), "Complete");
    EXPECT_EQ(readFile(file("clip.flv")), "new");
    EXPECT_THAT(entries(), ElementsAre("clip.flv"));
}

TEST_F(RunnerFilesTest, ALinkAtTheNameFailsTheItemAndItsTargetIsNotTouched)
{
    // Lies beside the download folder, in the same temporary directory, so writing through the
    // link would change a file outside the folder.
    const QString outside = m_tmp.filePath(QStringLiteral("outside.txt"));
    ASSERT_TRUE(writeFile(outside, "not a video"));
    ASSERT_TRUE(QFile::link(outside, file("clip.flv")));
    addVideo("/v/clip.flv", ScriptedResponse::ok("hostile bytes", "video/x-flv"));

    m_runner.ToggleDownloading();

    EXPECT_EQ(item(0).statusText(), "ERROR");
    EXPECT_THAT(m_screen.failures, ElementsAre(HasSubstr("symbolic link")));
    EXPECT_EQ(readFile(outside), "not a video");
    // The link must still be there and point to the same place: neither followed nor replaced by a
    // video.
    EXPECT_EQ(QFileInfo(file("clip.flv")).symLinkTarget(), outside);
    EXPECT_THAT(entries(), ElementsAre("clip.flv"));
}

// A name that the list holds (typed, or read back from a kept list that anybody may have
// written) is never a way out of the download folder.
TEST_F(RunnerFilesTest, ANameThatLeavesTheFolderFailsTheItemAndNothingIsWritten)
{
    const std::vector<std::string> names = { "..", ".", "../escaped.flv", "../../escaped.flv" };
    for (std::size_t i = 0; i < names.size(); ++i) {
        addVideo("/v/clip" + std::to_string(i) + ".flv", ScriptedResponse::ok("video bytes", "video/x-flv"));
        // Set after listing, so it takes the place of the name that listing gave. The list starts
        // empty, so position i is the item just added.
        m_list.setFileName(static_cast<int>(i), names[i]);
    }

    m_runner.ToggleDownloading();

    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(item(static_cast<int>(i)).statusText(), "ERROR") << names[i];
    EXPECT_THAT(m_screen.failures,
        ElementsAre("The file name \"..\" names no file in the download folder",
            "The file name \".\" names no file in the download folder",
            "The file name \"../escaped.flv\" names no file in the download folder",
            "The file name \"../../escaped.flv\" names no file in the download folder"));
    EXPECT_THAT(entries(), ElementsAre());
    // The directory above the download folder is where "../escaped.flv" would land.
    EXPECT_THAT(folderEntries(m_tmp.path()), ::testing::UnorderedElementsAre("Parse.qpx", "videos"));
    // "../../escaped.flv" would land one level higher still, outside the test's own temporary
    // directory, so it is looked for by itself.
    EXPECT_FALSE(QFile::exists(m_tmp.filePath(QStringLiteral("../escaped.flv"))));
}

TEST_F(RunnerFilesTest, ItemsOfOneNameKeepEachOthersFiles)
{
    // A file of that name from before the run is no item's of this list: it is replaced.
    ASSERT_TRUE(writeFile(file("clip.flv"), "from last week"));
    addVideo("/a/clip.flv", ScriptedResponse::ok("first", "video/x-flv"));
    addVideo("/b/clip.flv", ScriptedResponse::ok("second", "video/x-flv"));
    addVideo("/c/clip.flv", ScriptedResponse::ok("third", "video/x-flv"));

    m_runner.ToggleDownloading();

    // The first item may take "clip.flv" from the older file. From then on that name belongs to an
    // item of the list, so the second gets "(2)" and the third "(3)".
    const std::string expected[][2]
        = { { "clip.flv", "first" }, { "clip (2).flv", "second" }, { "clip (3).flv", "third" } };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(item(i).statusText(), "Complete");
        EXPECT_EQ(item(i).FileName, expected[i][0]);
        EXPECT_EQ(readFile(file(expected[i][0])), expected[i][1]);
    }
    EXPECT_THAT(entries(), UnorderedElementsAreArray({ "clip.flv", "clip (2).flv", "clip (3).flv" }));
}

TEST_F(RunnerFilesTest, AFileThatAListedCompleteItemShowsIsKeptForItsItem)
{
    // As a kept list brings it back: another video of that name, complete in an earlier run.
    ASSERT_TRUE(writeFile(file("clip.flv"), "last week's video"));
    // This item makes the difference from a file that merely lies in the folder: a complete item
    // of the list shows it, so a new video of that name must go elsewhere. It takes position 0,
    // and the new video position 1.
    ASSERT_TRUE(m_list.AddItem(
        "http://www.youtube.com/watch?v=earlier", "clip.flv", ItemState::complete(), "17 Bytes"));
    addVideo("/a/clip.flv", ScriptedResponse::ok("new video", "video/x-flv"));

    m_runner.ToggleDownloading();

    EXPECT_EQ(item(1).statusText(), "Complete");
    EXPECT_EQ(item(1).FileName, "clip (2).flv");
    EXPECT_EQ(readFile(file("clip (2).flv")), "new video");
    EXPECT_EQ(item(0).FileName, "clip.flv");
    EXPECT_EQ(readFile(file("clip.flv")), "last week's video");
}

TEST_F(RunnerFilesTest, AnOldFileThatCannotBeReplacedEndsTheItemInError)
{
    ASSERT_TRUE(writeFile(file("clip.flv"), "kept"));
    // An immutable file stands for one the user may not delete; only root can mark it.
    const int fd = ::open(file("clip.flv").toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    int flags = 0;
    // The flags are read first and the immutable bit is added to them, so the file's other flags
    // stay as they are. If reading fails, nothing is set.
    const bool marked = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0
        && (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    // Copied at once, because later calls may change errno before the message below is put
    // together. It means something only when the marking failed.
    const int why = errno;
    // Set up before the assertion below, so the flag is taken off and the descriptor closed even
    // when the test stops there. An immutable file left behind could not be deleted with the
    // temporary directory.
    const auto unmark = qScopeGuard([&] {
        flags &= ~FS_IMMUTABLE_FL;
        ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        ::close(fd);
    });
    ASSERT_TRUE(marked)
        << "cannot make a file immutable here (it takes root, and a file system that keeps the "
           "flag, such as ext4): "
        << std::strerror(why);
    addVideo("/v/clip.flv", ScriptedResponse::ok("new", "video/x-flv"));

    m_runner.ToggleDownloading();

    EXPECT_EQ(item(0).statusText(), "ERROR");
    EXPECT_THAT(m_screen.failures, ElementsAre(HasSubstr("Cannot replace")));
    EXPECT_EQ(readFile(file("clip.flv")), "kept");
    // The new video had arrived by the time the replacing failed, so this also checks that its
    // temporary file was removed.
    EXPECT_THAT(entries(), ElementsAre("clip.flv"));
}

TEST_F(RunnerFilesTest, APageOfMoreThan32MiBIsAFailedPageFetch)
{
    // 33 MiB, one more than the limit named in the failure text.
    const std::string big(33 << 20, 'p');
    m_server.route("GET", "/www.putfile.com/announced", ScriptedResponse::ok(big));
    // This head gives no length, so the page can be found too large only while its bytes come in.
    // Both ways must end in the same message.
    m_server.route(
        "GET", "/www.putfile.com/unannounced", answer("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", big));
    m_commands.AddUrlToList(m_server.url("/www.putfile.com/announced"));
    m_commands.AddUrlToList(m_server.url("/www.putfile.com/unannounced"));

    m_runner.ToggleDownloading();

    EXPECT_EQ(item(0).statusText(), "ERROR");
    EXPECT_EQ(item(1).statusText(), "ERROR");
    EXPECT_THAT(m_screen.failures,
        ElementsAre("The page could not be fetched: The page is larger than 32 MiB",
            "The page could not be fetched: The page is larger than 32 MiB"));
}

TEST_F(RunnerFilesTest, AFailureThatTheRunPassesOverIsLogged)
{
    // A message handler is a plain function pointer, so its lambda cannot capture; a static can be
    // reached without that. It outlives the test, hence the clearing for a repeated run in the
    // same process.
    static std::vector<std::string> logged;
    logged.clear();
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& message) {
              // Qt may pass no category, so the pointer is checked before it is compared. Messages
              // of other categories are dropped, so they cannot upset the exact match below.
              if (context.category && std::string_view(context.category) == "tarvik.queue")
                  logged.push_back(message.toStdString());
          });
    // Puts the earlier handler back however the test ends, so later tests do not log into this
    // list.
    const auto restore = qScopeGuard([&] { qInstallMessageHandler(previous); });
    // A screen that fails at every piece of the transfer.
    m_screen.onStatus = [](const std::string& status) {
        // Only progress statuses begin with a digit, so words such as "Complete" still get
        // through. The cast is needed because isdigit is undefined for negative char values.
        if (!status.empty() && std::isdigit(static_cast<unsigned char>(status.front())))
            throw std::out_of_range("stoi");
    };
    addVideo("/v/clip.flv", ScriptedResponse::ok(std::string(100000, 'v'), "video/x-flv"));

    m_runner.ToggleDownloading();

    EXPECT_EQ(item(0).statusText(), "Complete");
    // Exactly one message is expected for the item, however often the screen throws, and it must
    // carry the text of the exception.
    EXPECT_THAT(logged, ElementsAre(HasSubstr("Showing progress failed: stoi")));
}

} // namespace

namespace {

// A server that is busy for a moment: the item waits, saying so, and then completes; one
// that always cuts its answer ends ERROR without a part left behind.
TEST_F(RunnerFilesTest, AnItemWaitsToBeAskedAgainAndSaysSo)
{
    RetryPolicy quick;
    // Five delays allow five further attempts, which is the "of 5" in the statuses. Ten
    // milliseconds keep the test quick and are still shown as "1 s".
    quick.delays = std::vector<std::chrono::milliseconds>(5, std::chrono::milliseconds(10));
    m_download.setRetryPolicy(quick);
    const ScriptedResponse busy = ScriptedResponse::status("HTTP/1.1 503 Service Unavailable", "busy");
    // The answers are given in turn: two refusals, then the video. That makes two waits, shown as
    // 1 of 5 and 2 of 5.
    m_server.routeInTurn(
        "GET", "/v/busy.flv", { busy, busy, ScriptedResponse::ok("the video", "video/x-flv") });
    m_server.route("HEAD", "/v/busy.flv", ScriptedResponse::ok("the video", "video/x-flv"));
    ServedFile cutting;
    cutting.body = std::string(100000, 'c');
    // Without ranges every attempt starts over and is cut again.
    cutting.ranges = false;
    // Only 1000 of the 100000 bytes arrive each time, so no attempt can finish and the delays run
    // out.
    cutting.cutEachAnswerAfter = 1000;
    m_server.serveFile("/v/cut.flv", cutting);
    m_commands.AddUrlToList(servePutFilePage(m_server, "busy", "/v/busy.flv"));
    m_commands.AddUrlToList(servePutFilePage(m_server, "cut", "/v/cut.flv"));

    m_runner.ToggleDownloading();

    EXPECT_EQ(item(0).statusText(), "Complete");
    EXPECT_EQ(readFile(folder() + u"/busy.flv"), "the video");
    const auto seen = m_screen.statusesOf(0);
    EXPECT_THAT(seen, Contains("Retrying in 1 s (1 of 5)"));
    EXPECT_THAT(seen, Contains("Retrying in 1 s (2 of 5)"));
    EXPECT_EQ(item(1).statusText(), "ERROR");
    EXPECT_THAT(
        m_screen.failures, Contains(HasSubstr("the connection ended before the whole answer had arrived")));
    // Only the completed video may remain: an item that failed for good leaves no part, unlike a
    // cancelled one.
    EXPECT_THAT(
        QDir(folder()).entryList(QDir::Files | QDir::Hidden), ElementsAre(QStringLiteral("busy.flv")));
}

// A cancelled item keeps its part; the next run continues it, asking only for the rest.
TEST_F(RunnerFilesTest, ACancelledItemIsContinuedByTheNextRun)
{
    // This local hides the fixture's file(), so the path is put together from folder() further
    // down.
    ServedFile file;
    file.body = patterned(2 << 20);
    ASSERT_NO_FATAL_FAILURE(runAndCancelPast(file, 1 << 20));

    m_runner.ToggleDownloading();

    EXPECT_EQ(item(0).statusText(), "Complete");
    // The pattern makes this more than a check of the size: a rest joined at the wrong place would
    // give other bytes.
    EXPECT_TRUE(readFile(folder() + u"/long.flv") == file.body);
    const RecordedRequest last = m_server.requests().back();
    EXPECT_THAT(
        last.header("Range"), testing::AllOf(StartsWith("bytes="), testing::Not(StartsWith("bytes=0-"))));
    EXPECT_THAT(
        QDir(folder()).entryList(QDir::Files | QDir::Hidden), ElementsAre(QStringLiteral("long.flv")));
}

// After a continue the speed and the time left come from what this run brings: the bytes
// the part held came in at no time at all.
TEST_F(RunnerFilesTest, AContinuedItemsSpeedCountsOnlyThisRunsBytes)
{
    ServedFile file;
    file.body = patterned(4 << 20);
    // Cancelling past 3 MiB of 4 leaves at most about 1 MiB for the second run, and a part large
    // enough to distort the speed if it were counted.
    ASSERT_NO_FATAL_FAILURE(runAndCancelPast(file, 3 << 20));
    constexpr std::int64_t rate = 400'000;
    file.bytesPerSecond = rate;
    // Served again with the limit only now, so the cancelled run was not slowed by it.
    m_server.serveFile("/v/long.flv", file);
    // Progress from the cancelled run is already in the list; the checks below start behind it.
    const std::size_t shownBefore = m_screen.progresses.size();

    m_runner.ToggleDownloading();

    EXPECT_EQ(item(0).statusText(), "Complete");
    EXPECT_TRUE(readFile(folder() + u"/long.flv") == file.body);
    std::vector<RunProgress> measured;
    for (std::size_t i = shownBefore; i < m_screen.progresses.size(); ++i) {
        // A negative speed means that none was known yet, so such entries are left out.
        if (m_screen.progresses[i].bytesPerSecond >= 0)
            measured.push_back(m_screen.progresses[i]);
    }
    ASSERT_FALSE(measured.empty());
    // Twice the rate leaves room for uneven arrival. Counting the 3 MiB of the part would read
    // over 3 million bytes a second after one second, far above the 800000 allowed.
    for (const RunProgress& shown : measured)
        EXPECT_LE(shown.bytesPerSecond, 2 * rate);
    // About a megabyte was left at 400 kB/s.
    EXPECT_GE(measured.front().secondsLeft, 1);
}

} // namespace
