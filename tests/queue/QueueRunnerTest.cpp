/*
 * Drives QueueRunner through whole runs against a scripted local server and then compares the
 * list, the recorded screen and the files in the folder. A test first routes its pages and videos,
 * adds their addresses and calls ToggleDownloading, which comes back here after the run has ended.
 * The same call made during a run asks to cancel it, so tests that act in the middle of a run do
 * so from m_screen.onStatus or from a timer set there. The server's answers to HEAD and GET can be
 * scripted apart, which decides the stage at which an item fails.
 */
#include "queue/QueueRunner.h"

#include "format/FormatSize.h"
#include "tests/queue/RunnerFixture.h"
#include "tests/support/TestFiles.h"
#include "tests/support/VideoPages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <algorithm>
#include <chrono>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

using namespace std::chrono_literals;

// The reason expected when a page arrived but held no video, as distinct from a page that could
// not be fetched.
const std::string NoVideoMessage = "Video may be inappropriate and can not be downloaded";

std::string percentEncoded(const std::string& text)
{
    return QByteArray::fromStdString(text).toPercentEncoding().toStdString();
}

// Tells a transfer's bare figures, such as "42", from texts like "Preparing (0%)" or "Complete".
// The empty text is excluded by hand, because all_of is true for an empty range.
bool isNumber(const std::string& text)
{
    return !text.empty()
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

class QueueRunnerTest : public RunnerFixture {
protected:
    QString videoPath(const std::string& name) const
    {
        return folder() + u'/' + QString::fromStdString(name);
    }

    // Serves just the page that links to videoTarget, so a test can script the video's own answers
    // to HEAD and GET. videoItem serves page and video together. Both return the address to pass
    // to add.
    std::string putFilePage(const std::string& name, const std::string& videoTarget)
    {
        return servePutFilePage(m_server, name, videoTarget);
    }
    void video(const std::string& target, std::string body) { serveVideo(m_server, target, std::move(body)); }
    std::string videoItem(const std::string& name, std::string body)
    {
        return serveVideoPage(m_server, name, std::move(body));
    }

    // Goes through the command, which judges unsupported and repeated addresses. Tests that need a
    // row with a given status call m_list.AddItem instead.
    void add(const std::string& address) { m_commands.AddUrlToList(address); }
    // Runs action once, at the first progress that a video transfer shows.
    void atFirstTransferProgress(std::function<void()> action)
    {
        // The flag lives in the lambda, hence mutable, and is set before the action runs: the
        // action may itself cause further statuses, which come back into this hook. Setting the
        // hook replaces the earlier one, so a test can arm it again for its next run.
        m_screen.onStatus = [action = std::move(action), done = false](const std::string& status) mutable {
            if (!done && isNumber(status)) {
                done = true;
                action();
            }
        };
    }

    // Compares the target and not the method, so a false result means that neither a HEAD nor a
    // GET for it arrived. Tests that have to tell the two apart look at the method themselves.
    bool requested(const std::string& target) const
    {
        const auto requests = m_server.requests();
        return std::any_of(
            requests.begin(), requests.end(), [&](const RecordedRequest& r) { return r.target == target; });
    }
};

TEST_F(QueueRunnerTest, AnEmptyListIsNotStarted)
{
    m_runner.ToggleDownloading();

    EXPECT_EQ(m_screen.refusedStarts, 1);
    EXPECT_THAT(m_screen.messages,
        ElementsAre(RecordingScreen::Message {
            "Please add video URL's first.", "Empty List", QueueScreen::Icon::Warning }));
    EXPECT_EQ(m_runner.runState(), RunState::Idle);
    // The start is refused before any state is announced. A list that has items, but none waiting,
    // does go through Running and Idle.
    EXPECT_THAT(m_screen.runStates, IsEmpty());
}

TEST_F(QueueRunnerTest, WithoutAConnectionNothingStarts)
{
    add(videoItem("clip.flv", "data"));
    // Cut after the item was added, so the list is not empty and the connection is what stops the
    // start. The item stays Waiting and no state is announced.
    m_connected = false;
    m_runner.ToggleDownloading();

    EXPECT_THAT(m_screen.messages,
        ElementsAre(RecordingScreen::Message {
            "You are not connected to the internet, Please connect first then try again", "",
            QueueScreen::Icon::Warning }));
    EXPECT_THAT(m_screen.runStates, IsEmpty());
    EXPECT_EQ(item(0).statusText(), "Waiting");
    EXPECT_THAT(m_server.requests(), IsEmpty());
    EXPECT_EQ(m_runner.runState(), RunState::Idle);
}

TEST_F(QueueRunnerTest, FinishedItemsAreLeftAsTheyAre)
{
    // Put straight into the list with their final statuses, one success and one failure. The run
    // passes over both without a request, yet still counts as a run and announces Running and
    // Idle.
    m_list.AddItem(m_server.url("/www.putfile.com/a"), "a.flv", "Complete", "1 KB");
    m_list.AddItem(m_server.url("/www.putfile.com/b"), "Process failed.", "ERROR", "????");
    m_runner.ToggleDownloading();

    EXPECT_EQ(item(0).statusText(), "Complete");
    EXPECT_EQ(item(1).statusText(), "ERROR");
    EXPECT_THAT(m_server.requests(), IsEmpty());
    EXPECT_THAT(m_screen.runStates, ElementsAre(RunState::Running, RunState::Idle));
    EXPECT_FALSE(m_runner.Downloading());
}

TEST_F(QueueRunnerTest, DownloadsAVideoIntoTheFolder)
{
    const std::string body = videoBytes(10000);
    add(videoItem("clip.flv", body));
    m_runner.ToggleDownloading();

    EXPECT_EQ(item(0).statusText(), "Complete");
    EXPECT_EQ(item(0).FileName, "clip.flv");
    // The size shown is the formatted length of the video, here of 10000 bytes, and not the raw
    // number.
    EXPECT_EQ(item(0).FileSize, FormatSize(10000.0f));
    EXPECT_EQ(readFile(videoPath("clip.flv")), body);

    const auto statuses = m_screen.statusesOf(0);
    EXPECT_THAT(statuses, Contains("Preparing (0%)"));
    EXPECT_THAT(statuses, Contains("Start Downloading..."));
    EXPECT_EQ(statuses.back(), "Complete");
    // Percentages of the video go into the row's cell, each once.
    const auto cells = m_screen.cellStatuses();
    ASSERT_FALSE(cells.empty());
    EXPECT_EQ(cells.back(), "100");
    EXPECT_TRUE(std::adjacent_find(cells.begin(), cells.end()) == cells.end());
}

TEST_F(QueueRunnerTest, ResolutionFailuresEndInErrorAndTheRunGoesOn)
{
    const std::string unsupported = m_server.url("/www.example.org/watch");
    const std::string empty = m_server.url("/www.putfile.com/empty");
    m_server.route("GET", "/www.putfile.com/empty", ScriptedResponse::ok("<html>no video here</html>"));
    // Nothing listens on port 1: the page cannot be fetched.
    const std::string missing = "http://127.0.0.1:1/www.putfile.com/missing";
    const std::string good = videoItem("good.flv", "video");
    for (const auto& address : { unsupported, empty, missing, good })
        add(address);

    m_runner.ToggleDownloading();

    struct Expected {
        std::string url, fileName, status, fileSize;
    };
    // The file name tells how far each item came: an unsupported link gets its own text, a page
    // without a video "Process failed.", and a page that was not fetched keeps the text it had
    // while waiting. The unsupported link gives no entry in the failures checked below, so three
    // errors leave two reasons.
    const Expected expected[] = {
        { unsupported, "Un supported link", "ERROR", "????" },
        { empty, "Process failed.", "ERROR", "????" },
        { missing, "Waiting (Auto Detect)", "ERROR", "????" },
        { good, "good.flv", "Complete", FormatSize(5.0f) },
    };
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(item(p).Video_URL, expected[p].url) << p;
        EXPECT_EQ(item(p).FileName, expected[p].fileName) << p;
        EXPECT_EQ(item(p).statusText(), expected[p].status) << p;
        EXPECT_EQ(item(p).FileSize, expected[p].fileSize) << p;
    }
    // The page without a video keeps its address: the message is its reason.
    EXPECT_THAT(m_screen.failures,
        ElementsAre(NoVideoMessage,
            "The page could not be fetched: Could not find URL (the server refused the connection)"));
    // And the address is what the list knows it by.
    add(empty);
    // The repeated address finds the failed row and brings a notice instead of a fifth row.
    EXPECT_EQ(m_list.count(), 4);
    EXPECT_THAT(m_screen.notices, ElementsAre("Already in the list"));
}

TEST_F(QueueRunnerTest, AnOldFileOfTheSameNameIsDeletedFirst)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    const QString old = videoPath("clip.flv");
    {
        // The inner block closes the file, so its bytes are written out before the permissions
        // change and the run begins.
        QFile file(old);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Much longer than the 3 bytes of the new video, so old bytes left behind by writing over
        // the file would show in the comparison at the end.
        file.write(QByteArray(5000, 'O'));
    }
    // With read permission alone, an ordinary user could not open the old file for writing; the
    // run has to get rid of it all the same.
    QFile::setPermissions(old, QFileDevice::ReadOwner);

    add(videoItem("clip.flv", "new"));
    m_runner.ToggleDownloading();

    EXPECT_EQ(item(0).statusText(), "Complete");
    EXPECT_EQ(readFile(old), "new");
}

TEST_F(QueueRunnerTest, WithoutALengthTheBytesSoFarAreShown)
{
    const std::string body = videoBytes(5000);
    ScriptedResponse response;
    response.head = "HTTP/1.1 200 OK\r\nContent-Type: video/x-flv\r\nTransfer-Encoding: chunked\r\n\r\n";
    response.body = body;
    response.chunked = true;
    // 5000 bytes in pieces of 512 make nine full chunks and one of 392. No Content-Length is sent,
    // so no percentage can be worked out.
    response.chunkSize = 512;
    m_server.route("GET", "/v/clip.flv", response);
    add(putFilePage("clip", "/v/clip.flv"));

    m_runner.ToggleDownloading();

    // An unknown length is no failure: the size reads "0" and the item still ends Complete. A
    // server that confirms nothing gives "-1" and ERROR instead.
    EXPECT_EQ(item(0).FileSize, "0");
    EXPECT_EQ(item(0).statusText(), "Complete");
    const auto cells = m_screen.cellStatuses();
    ASSERT_FALSE(cells.empty());
    for (const auto& status : cells) {
        // rfind with position 0 tests for a prefix. The page fetch writes its "Preparing" texts to
        // the same cells, so these are left out.
        if (status.rfind("Preparing", 0) != 0) {
            EXPECT_THAT(status, ::testing::EndsWith("so far..")) << status;
        }
    }
    EXPECT_EQ(cells.back(), FormatSize(5000.0f) + "so far..");
    EXPECT_EQ(readFile(videoPath("clip.flv")), body);
}

TEST_F(QueueRunnerTest, NeitherSizeNorConfirmationEndsInError)
{
    // A HEAD that the server hangs up on without a word.
    ScriptedResponse head;
    head.closeAfterBodyBytes = 0;
    m_server.route("HEAD", "/v/clip.flv", head);
    // The GET itself works, so the error does not come from the transfer. The last cell, "3000",
    // shows that the whole body arrived before the item was given its status.
    video("/v/clip.flv", videoBytes(3000));
    add(putFilePage("clip", "/v/clip.flv"));

    m_runner.ToggleDownloading();

    EXPECT_EQ(item(0).FileSize.substr(0, 2), "-1");
    EXPECT_EQ(item(0).statusText(), "ERROR");
    EXPECT_THAT(m_screen.failures, ElementsAre("The server did not confirm the video file"));
    // Without a size the cell counts bytes.
    EXPECT_EQ(m_screen.cellStatuses().back(), "3000");
}

TEST_F(QueueRunnerTest, AVideoThatTheHeadSaysIsGoneIsNotAskedFor)
{
    // The number in the status line decides: the protocol version and the wording after the number
    // vary, and 410 counts like 404.
    const char* const statusLines[] = { "HTTP/1.0 404 Not Found", "HTTP/1.1 404 Nope", "HTTP/1.1 410 Gone" };
    int number = 0;
    for (const char* statusLine : statusLines) {
        const std::string name = "gone" + std::to_string(++number);
        // With the length of its error page, which is no size of the video.
        m_server.route("HEAD", "/v/" + name + ".flv",
            ScriptedResponse::status(statusLine, "<h1>gone</h1>", { "Content-Type: text/html" }));
        // A GET would deliver a good video, so an item that ended Complete would give away a fetch
        // made in spite of the HEAD.
        video("/v/" + name + ".flv", videoBytes(3000));
        add(putFilePage(name, "/v/" + name + ".flv"));
    }

    m_runner.ToggleDownloading();

    for (int position = 0; position < 3; ++position) {
        EXPECT_EQ(item(position).statusText(), "ERROR") << statusLines[position];
        // As for any file that is not there; the name still comes from the link.
        EXPECT_EQ(item(position).FileSize, "-1 Bytes") << statusLines[position];
        EXPECT_EQ(item(position).FileName, "gone" + std::to_string(position + 1) + ".flv")
            << statusLines[position];
    }
    // Each video was asked about, and none fetched.
    for (const RecordedRequest& request : m_server.requests()) {
        if (request.target.starts_with("/v/")) {
            EXPECT_EQ(request.method, "HEAD") << request.target;
        }
    }
    EXPECT_THAT(m_screen.failures,
        ElementsAre("The server says the video is not there (status 404)",
            "The server says the video is not there (status 404)",
            "The server says the video is not there (status 410)"));
}

TEST_F(QueueRunnerTest, AYoutubeNameIsCutTo35Characters)
{
    // The name would have 46 characters before its extension. The cut counts the extension in: 31
    // characters and the 4 of ".flv" make 35.
    const std::string tail(46, 'y');
    video("/videos/" + tail, "flv data");
    // The address follows an encoded comma and an encoded bar in the parameter. It is encoded
    // itself, since it is a value inside the player's own address.
    const std::string page = "<embed src=\"player.swf?fmt_map=34%2C5%7C"
        + percentEncoded(m_server.url("/videos/" + tail)) + "\" />";
    m_server.route("GET", "/www.youtube.com/watch?v=abc", ScriptedResponse::ok(page));
    add(m_server.url("/www.youtube.com/watch?v=abc"));

    m_runner.ToggleDownloading();

    const std::string expected = std::string(31, 'y') + ".flv";
    EXPECT_EQ(item(0).FileName, expected);
    EXPECT_EQ(item(0).statusText(), "Complete");
    EXPECT_EQ(readFile(videoPath(expected)), "flv data");
}

TEST_F(QueueRunnerTest, AWmvAddressNamesTheFileWhateverTheServerSays)
{
    // The answer offers a name of its own, "other.avi". For a link ending in .wmv the last part of
    // the link is used instead, both in the list and on disk.
    m_server.route("GET", "/media/talk.wmv",
        ScriptedResponse::status(
            "HTTP/1.1 200 OK", "wmv data", { "Content-Disposition: attachment; filename=\"other.avi\"" }));
    add(putFilePage("talk", "/media/talk.wmv"));

    m_runner.ToggleDownloading();

    EXPECT_EQ(item(0).FileName, "talk.wmv");
    EXPECT_EQ(readFile(videoPath("talk.wmv")), "wmv data");
}

TEST_F(QueueRunnerTest, ANameTypedBeforeResolutionStays)
{
    add(videoItem("clip.flv", "data"));
    // SetItem counts rows from 1, while item counts from 0. The empty texts leave the address,
    // status and size as they are, so the item is still taken by the run, and resolution does not
    // put "clip.flv" over the typed name.
    m_list.SetItem(1, "", "my name.flv", "", "");
    m_runner.ToggleDownloading();

    EXPECT_EQ(item(0).FileName, "my name.flv");
    EXPECT_EQ(readFile(videoPath("my name.flv")), "data");
}

TEST_F(QueueRunnerTest, AnAddressAddedDuringTheLastTransferIsTakenInTheSameRun)
{
    add(videoItem("first.flv", videoBytes(20000)));
    const std::string second = videoItem("second.flv", "second");
    m_screen.onStatus = [&](const std::string& status) {
        // The count is what makes this happen once: after the addition it is 2. The numeric status
        // means that the first video is already transferring, so the new row appears while the
        // runner is on what was the last item.
        if (m_list.count() == 1 && isNumber(status))
            add(second);
    };

    m_runner.ToggleDownloading();

    ASSERT_EQ(m_list.count(), 2);
    EXPECT_EQ(item(0).statusText(), "Complete");
    EXPECT_EQ(item(1).statusText(), "Complete");
    EXPECT_EQ(readFile(videoPath("second.flv")), "second");
    // A cell written for a row that the list does not have would carry no address.
    for (const auto& write : m_screen.cells)
        EXPECT_NE(write.address, "") << write.status;
}

TEST_F(QueueRunnerTest, AFailedTransferEndsInError)
{
    ScriptedResponse cut = ScriptedResponse::ok(videoBytes(20000), "video/x-flv");
    // The connection closes after 6000 of 20000 bytes. HEAD has a route of its own with the full
    // answer, so the item gets through resolution and fails in the transfer.
    cut.closeAfterBodyBytes = 6000;
    m_server.route("GET", "/v/cut.flv", cut);
    m_server.route("HEAD", "/v/cut.flv", ScriptedResponse::ok(videoBytes(20000), "video/x-flv"));
    add(putFilePage("cut", "/v/cut.flv"));
    add(videoItem("good.flv", "good"));

    m_runner.ToggleDownloading();

    EXPECT_EQ(item(0).statusText(), "ERROR");
    EXPECT_EQ(item(1).statusText(), "Complete");
    EXPECT_THAT(m_screen.failures,
        ElementsAre("The video could not be downloaded: Could not read URL (the connection ended before the "
                    "whole answer had arrived)"));
}

TEST_F(QueueRunnerTest, AnErrorPageInPlaceOfTheVideoEndsInError)
{
    const char* const statusLines[]
        = { "HTTP/1.1 404 Not Found", "HTTP/1.0 403 Forbidden", "HTTP/1.1 500 Internal Server Error" };
    for (const char* statusLine : statusLines) {
        // "HTTP/1.1 " takes nine characters, so the three from position 9 are the status: the
        // first line gives "404.flv". A 404 has a message of its own; 403 and 500 share one that
        // quotes the number.
        const std::string name = std::string(statusLine).substr(9, 3) + ".flv";
        m_server.route("GET", "/v/" + name, ScriptedResponse::status(statusLine, "<h1>no video</h1>"));
        add(putFilePage(name, "/v/" + name));
    }
    // Behind a redirection, the status of the answer that was delivered counts.
    m_server.route("GET", "/v/moved.flv", ScriptedResponse::redirect("/v/good.flv"));
    video("/v/good.flv", "good");
    add(putFilePage("moved.flv", "/v/moved.flv"));

    m_runner.ToggleDownloading();

    for (int position = 0; position < 3; ++position)
        EXPECT_EQ(item(position).statusText(), "ERROR") << statusLines[position];
    EXPECT_EQ(item(3).statusText(), "Complete");
    // The file is named after the link on the page, moved.flv, and not after the good.flv that the
    // redirection leads to.
    EXPECT_EQ(readFile(videoPath("moved.flv")), "good");
    EXPECT_THAT(m_screen.failures,
        ElementsAre("The server says the video is not there (status 404)",
            "The server answered the video's address with status 403",
            "The server answered the video's address with status 500"));
}

// HEAD and GET that give the video two lengths: the file that arrived is not the one that the
// list shows, so it does not end Complete, and a file of that name in the folder stays.
TEST_F(QueueRunnerTest, AGetWhoseLengthIsNotTheHeadsEndsInError)
{
    ScriptedResponse head;
    head.head = "HTTP/1.1 200 OK\r\nContent-Type: video/x-flv\r\nContent-Length: 100000\r\n\r\n";
    m_server.route("HEAD", "/v/short.flv", head);
    // A complete answer of 1000 bytes with a matching length of its own. Nothing is cut off, so
    // the comparison with the 100000 of the HEAD is what ends the item in ERROR.
    m_server.route("GET", "/v/short.flv", ScriptedResponse::ok(std::string(1000, 's'), "video/x-flv"));
    add(putFilePage("short.flv", "/v/short.flv"));
    ASSERT_TRUE(QDir().mkpath(folder()));
    writeFile(videoPath("short.flv"), "kept");

    m_runner.ToggleDownloading();

    EXPECT_EQ(item(0).statusText(), "ERROR");
    EXPECT_EQ(item(0).FileSize, FormatSize(100000.0f));
    EXPECT_THAT(m_screen.failures,
        ElementsAre("The server announced the video as 100000 bytes, but its answer as 1000 bytes"));
    // An ordinary run replaces a file of the same name, so the two lengths have to be compared
    // before the old file is given up.
    EXPECT_EQ(readFile(videoPath("short.flv")), "kept");
}

TEST_F(QueueRunnerTest, ALocalFileThatCannotBeWrittenEndsInError)
{
    // A folder of the video's name is neither removed nor given other rights.
    const QString blocked = videoPath("blocked.flv");
    // The entry inside keeps the folder from being removed as an empty one.
    ASSERT_TRUE(QDir().mkpath(blocked + u"/inside"));
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner;
    ASSERT_TRUE(QFile::setPermissions(blocked, readOnly));
    // Gives the write permission back however the test ends, a failed ASSERT included, since that
    // returns from the function. Without it, the entry inside could not be deleted when the folder
    // is cleared away.
    const auto restore
        = qScopeGuard([&] { QFile::setPermissions(blocked, readOnly | QFileDevice::WriteOwner); });
    add(videoItem("blocked.flv", "blocked"));
    add(videoItem("good.flv", "good"));

    m_runner.ToggleDownloading();

    EXPECT_EQ(item(0).statusText(), "ERROR");
    EXPECT_EQ(item(1).statusText(), "Complete");
    const auto ownerBits = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // Masked to the owner's bits, because QFile::permissions also reports those of the current
    // user, the group and others.
    EXPECT_EQ(QFile::permissions(blocked) & ownerBits, readOnly);
    EXPECT_TRUE(QFileInfo::exists(blocked + u"/inside"));
    EXPECT_THAT(m_screen.failures, ElementsAre(::testing::HasSubstr("blocked.flv")));
}

TEST_F(QueueRunnerTest, AnErrorInsideResolutionEndsThatItemAndTheRunGoesOn)
{
    // The lambda is called on the spot and hands its response to route. The length "lots" is no
    // number, so reading the HEAD fails during resolution; the GET route would work.
    m_server.route("HEAD", "/v/bad.flv", [] {
        ScriptedResponse r;
        r.head = "HTTP/1.1 200 OK\r\nContent-Length: lots\r\n\r\n";
        return r;
    }());
    video("/v/bad.flv", "bad");
    add(putFilePage("bad", "/v/bad.flv"));
    add(videoItem("good.flv", "good"));

    m_runner.ToggleDownloading();

    EXPECT_EQ(item(0).statusText(), "ERROR");
    EXPECT_EQ(item(1).statusText(), "Complete");
    // The reason quotes the text that could not be read, and the exact wording around it is left
    // open.
    EXPECT_THAT(m_screen.failures, ElementsAre(::testing::HasSubstr("lots")));
    EXPECT_FALSE(m_runner.Downloading());
    EXPECT_EQ(m_runner.runState(), RunState::Idle);
}

TEST_F(QueueRunnerTest, CancellingDuringATransferEndsTheRun)
{
    // Large enough for the transfer to be unfinished at its first progress. A small body could
    // arrive whole before the cancel.
    add(videoItem("first.flv", videoBytes(200000)));
    add(videoItem("second.flv", "second"));
    atFirstTransferProgress([this] { m_runner.ToggleDownloading(); });

    m_runner.ToggleDownloading();

    EXPECT_THAT(m_screen.questions, ElementsAre("Are you sure that you want to cancel downloading?"));
    EXPECT_EQ(item(0).statusText(), "Cancelled");
    EXPECT_EQ(item(1).statusText(), "Waiting");
    // Its page may have been fetched ahead, beside the first transfer; its video never is.
    const auto requests = m_server.requests();
    EXPECT_FALSE(std::any_of(requests.begin(), requests.end(),
        [](const RecordedRequest& r) { return r.method == "GET" && r.target == "/v/second.flv"; }));
    // A missing file counts as empty here, so the check holds whether or not a part stays on disk;
    // what it rules out is the whole video.
    EXPECT_LT(readFile(videoPath("first.flv")).value_or("").size(), 200000u);
    EXPECT_FALSE(m_runner.Downloading());
    EXPECT_EQ(m_runner.runState(), RunState::Idle);
    // The toggle is back at once; the run winds down after.
    EXPECT_THAT(m_screen.runStates, ElementsAre(RunState::Running, RunState::Cancelling, RunState::Idle));
}

TEST_F(QueueRunnerTest, ACancelStopsATransferThatWaitsOnASilentServer)
{
    ScriptedResponse slow = ScriptedResponse::ok(videoBytes(100000), "video/x-flv");
    // The server sends 4096 bytes and then falls silent for 1.5 s. The click comes 100 ms after
    // the first progress, so a file of at most 4096 bytes shows that the cancel did not wait for
    // the rest.
    slow.stallAfterBodyBytes = 4096;
    slow.stallFor = 1500ms;
    m_server.route("GET", "/v/slow.flv", slow);
    m_server.route("HEAD", "/v/slow.flv", ScriptedResponse::ok(videoBytes(100000), "video/x-flv"));
    add(putFilePage("slow", "/v/slow.flv"));
    atFirstTransferProgress([this] {
        // The user clicks while the server is silent.
        QTimer::singleShot(100ms, &m_runner, [this] { m_runner.ToggleDownloading(); });
    });

    m_runner.ToggleDownloading();

    EXPECT_EQ(item(0).statusText(), "Cancelled");
    EXPECT_LE(readFile(videoPath("slow.flv")).value_or("").size(), 4096u);
}

TEST_F(QueueRunnerTest, ACancelStopsAnInformationRequestThatWaitsOnASilentServer)
{
    ScriptedResponse silent = ScriptedResponse::ok("video", "video/x-flv");
    // Far longer than the test lets the run take, so the run can end in time just by dropping the
    // request.
    silent.delay = 20s;
    m_server.route("HEAD", "/v/slow.flv", silent);
    video("/v/slow.flv", "video");
    add(putFilePage("slow", "/v/slow.flv"));
    bool asked = false;
    m_screen.onStatus = [&](const std::string& status) {
        // At 100% the page has been fetched and the HEAD for the video comes next. The flag keeps
        // a repeated status from setting a second timer, whose click would come as another press
        // of the toggle.
        if (!asked && status == "Preparing (100%)") {
            asked = true;
            // The user clicks while the server keeps the file's facts back.
            QTimer::singleShot(100ms, &m_runner, [this] { m_runner.ToggleDownloading(); });
        }
    };
    const auto started = std::chrono::steady_clock::now();

    m_runner.ToggleDownloading();

    // Well below the 5 s after which the request would give up by itself.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 4s) << "the cancel waited for the server";
    EXPECT_TRUE(asked);
    EXPECT_EQ(item(0).statusText(), "Cancelled");
    const auto requests = m_server.requests();
    // The cancel came before the transfer: the HEAD may have been sent, but no GET followed it.
    EXPECT_FALSE(std::any_of(requests.begin(), requests.end(),
        [](const RecordedRequest& r) { return r.method == "GET" && r.target == "/v/slow.flv"; }));
    EXPECT_FALSE(m_runner.Downloading());
}

TEST_F(QueueRunnerTest, DecliningTheCancelLetsTheRunGoOn)
{
    add(videoItem("first.flv", videoBytes(50000)));
    m_screen.answer = false;
    m_screen.onStatus = [&](const std::string&) {
        // The recorded question serves as the guard: once it is there, later statuses do not press
        // the toggle again.
        if (m_screen.questions.empty())
            m_runner.ToggleDownloading();
    };

    m_runner.ToggleDownloading();

    EXPECT_EQ(m_screen.questions.size(), 1u);
    EXPECT_EQ(item(0).statusText(), "Complete");
}

// The run does not wait for the answer; a second press while the question waits asks nothing
// more, and a Yes that comes after the run asked about has ended cancels no later run.
TEST_F(QueueRunnerTest, TheCancelQuestionIsAskedOnceAndAnswersOnlyTheRunItAskedAbout)
{
    add(videoItem("first.flv", videoBytes(50000)));
    // Answers are kept in m_screen.waiting until answerWaiting gives them, so the run goes on with
    // its question open.
    m_screen.holdAnswers = true;
    atFirstTransferProgress([this] {
        m_runner.ToggleDownloading();
        m_runner.ToggleDownloading();
    });

    m_runner.ToggleDownloading();

    EXPECT_EQ(m_screen.questions.size(), 1u);
    EXPECT_EQ(item(0).statusText(), "Complete");
    EXPECT_EQ(m_runner.runState(), RunState::Idle);
    // The question outlives its run: the first video is Complete and the runner Idle, but the
    // answer is still to come.
    ASSERT_EQ(m_screen.waiting.size(), 1u);

    add(videoItem("second.flv", videoBytes(50000)));
    // This Yes belongs to the first run's question and arrives in the middle of the second run. No
    // Cancelling appears in the states below, and the second video ends Complete.
    atFirstTransferProgress([this] { m_screen.answerWaiting(true); });
    m_runner.ToggleDownloading();

    EXPECT_EQ(item(1).statusText(), "Complete");
    EXPECT_EQ(m_screen.questions.size(), 1u);
    EXPECT_THAT(m_screen.runStates,
        ElementsAre(RunState::Running, RunState::Idle, RunState::Running, RunState::Idle));

    // Asked again during a run, a Yes cancels it as before.
    add(videoItem("third.flv", videoBytes(200000)));
    // The question and its answer now fall within one run. That a second question is asked also
    // shows that the late answer cleared the first one away.
    atFirstTransferProgress([this] {
        m_runner.ToggleDownloading();
        m_screen.answerWaiting(true);
    });
    m_runner.ToggleDownloading();
    EXPECT_EQ(m_screen.questions.size(), 2u);
    EXPECT_EQ(item(2).statusText(), "Cancelled");
}

TEST_F(QueueRunnerTest, CancellingDuringAPageFetchEndsTheRunAtOnce)
{
    // A page of many pieces, so that the fetch is still running when the user cancels.
    const std::string page
        = std::string(100000, ' ') + "<a href=\"" + m_server.url("/v/first.flv") + "\">x</a>";
    m_server.route("GET", "/www.putfile.com/first", ScriptedResponse::ok(page));
    video("/v/first.flv", "first");
    add(m_server.url("/www.putfile.com/first"));
    add(videoItem("second.flv", "second"));
    bool asked = false;
    m_screen.onStatus = [&](const std::string& status) {
        if (!asked && status.rfind("Preparing", 0) == 0) {
            asked = true;
            m_runner.ToggleDownloading();
        }
    };

    m_runner.ToggleDownloading();

    EXPECT_TRUE(asked);
    EXPECT_EQ(item(0).statusText(), "Cancelled");
    // The item goes to Cancelled without passing through ERROR, although a reason is recorded for
    // the broken fetch.
    EXPECT_THAT(m_screen.statusesOf(0), Not(Contains("ERROR")));
    EXPECT_EQ(item(1).statusText(), "Waiting");
    EXPECT_FALSE(requested("/v/first.flv"));
    EXPECT_FALSE(m_runner.Downloading());
    EXPECT_EQ(m_runner.runState(), RunState::Idle);
    // The reason says what happened, not that the page failed.
    EXPECT_THAT(m_screen.failures, ElementsAre("The page fetch was cancelled"));
}

TEST_F(QueueRunnerTest, AStartWhileACancelledRunWindsDownStartsNothing)
{
    add(videoItem("first.flv", videoBytes(200000)));
    add(videoItem("second.flv", "second"));
    atFirstTransferProgress([this] {
        m_runner.ToggleDownloading(); // cancel
        m_runner.ToggleDownloading(); // and start again at once
        // The second press neither starts a run nor ends the first one early: Downloading stays
        // true until the cancelled run has wound down. Afterwards the states show one Running, and
        // the second item is still Waiting.
        EXPECT_TRUE(m_runner.Downloading());
    });

    m_runner.ToggleDownloading();

    EXPECT_EQ(item(0).statusText(), "Cancelled");
    EXPECT_EQ(item(1).statusText(), "Waiting");
    EXPECT_THAT(m_screen.runStates, ElementsAre(RunState::Running, RunState::Cancelling, RunState::Idle));
    EXPECT_EQ(m_runner.runState(), RunState::Idle);
    EXPECT_FALSE(m_runner.Downloading());
}

// While an item transfers, the list changes under the runner. Every progress
// text and the final status stay with that item, and the run goes on after it.
enum class Edit { RemoveEarlier, MoveDown, MoveUp, RemoveCurrent, RemoveCurrentAndEarlier };

struct EditCase {
    Edit edit;
    std::vector<std::string> statusesAfter; // by file name, in list order
};

// Gives each case a readable name in the test's title. The names are looked up by the enumerator's
// number, so they have to stand in the order of Edit; an enumerator without a name would read past
// the array.
std::string editName(const ::testing::TestParamInfo<EditCase>& info)
{
    const char* names[]
        = { "RemoveEarlier", "MoveDown", "MoveUp", "RemoveCurrent", "RemoveCurrentAndEarlier" };
    return names[static_cast<int>(info.param.edit)];
}

// GoogleTest finds this by the argument's type and prints the edit's number in place of the raw
// bytes of the struct.
void PrintTo(const EditCase& c, std::ostream* os)
{
    *os << static_cast<int>(c.edit);
}

class FollowingTest : public QueueRunnerTest, public ::testing::WithParamInterface<EditCase> { };

TEST_P(FollowingTest, TheCurrentItemIsFollowed)
{
    const EditCase& c = GetParam();
    // Gives the current item a row before it, which the edits can remove or swap with. Being
    // Complete already, it is passed over by the run.
    m_list.AddItem(m_server.url("/www.putfile.com/done"), "done.flv", "Complete", "1 KB");
    const std::string current = videoItem("current.flv", videoBytes(100000));
    add(current);
    const std::string next = videoItem("next.flv", "next");
    add(next);

    bool edited = false;
    m_screen.onStatus = [&](const std::string& status) {
        // The edited flag is tested first, so once the edit is done the list is no longer looked
        // up by CurrentIndex, whose row may be gone. The address check keeps the edit from falling
        // into another item's transfer.
        if (edited || !isNumber(status) || m_list.at(m_runner.CurrentIndex()).Video_URL != current)
            return;
        edited = true;
        // CurrentIndex counts from 0 and the list commands from 1: with done.flv in front, the
        // current item has index 1 and id 2.
        const int id = m_runner.CurrentIndex() + 1;
        switch (c.edit) {
        case Edit::RemoveEarlier:
            m_list.RemoveItem(1);
            break;
        case Edit::MoveDown:
            m_list.MoveItemDown(id);
            break;
        case Edit::MoveUp:
            m_list.MoveItemUp(id);
            break;
        case Edit::RemoveCurrent:
            m_list.RemoveItem(id);
            break;
        case Edit::RemoveCurrentAndEarlier: // as one removal of a selection
            // The higher row goes first. Removing row 1 before it would move the current item up
            // to row 1, and id 2 would then remove next.flv.
            m_list.RemoveItem(id);
            m_list.RemoveItem(1);
            break;
        }
        // As a list command does: the view is rebuilt, the runner is not told.
        m_screen.refreshList();
    };

    m_runner.ToggleDownloading();

    ASSERT_TRUE(edited);
    std::vector<std::string> statuses;
    for (const DownloadItem& it : m_list.items())
        statuses.push_back(it.FileName + " " + it.statusText());
    EXPECT_EQ(statuses, c.statusesAfter);
    // The current transfer's percentages never show in another item's row.
    for (const auto& write : m_screen.cells) {
        // The 4 bytes of next.flv may go straight to "100", and its page fetch writes "Preparing"
        // texts. Another figure in a row that is not the current one would be a percentage of the
        // current video that went astray.
        if (write.address != current) {
            EXPECT_TRUE(write.status == "100" || write.status.rfind("Preparing", 0) == 0) << write.status;
        }
    }
    EXPECT_FALSE(m_runner.Downloading());
}

// Each case lists the rows left at the end, starting from done, current, next. After MoveUp the
// order is current, done, next: the run comes past done.flv, leaves it as it is and still reaches
// next.flv.
INSTANTIATE_TEST_SUITE_P(Edits, FollowingTest,
    ::testing::Values(EditCase { Edit::RemoveEarlier, { "current.flv Complete", "next.flv Complete" } },
        // The run goes on after the current item: what was moved before it waits for the next run.
        EditCase { Edit::MoveDown,
            { "done.flv Complete", "Waiting (Auto Detect) Waiting", "current.flv Complete" } },
        EditCase { Edit::MoveUp, { "current.flv Complete", "done.flv Complete", "next.flv Complete" } },
        EditCase { Edit::RemoveCurrent, { "done.flv Complete", "next.flv Complete" } },
        EditCase { Edit::RemoveCurrentAndEarlier, { "next.flv Complete" } }),
    editName);

// The run tells where it is at each item, and at its end what it did.
TEST_F(QueueRunnerTest, TheRunSaysWhereItIsAndWhatItDid)
{
    add(videoItem("one.flv", "one"));
    // Already marked as unsupported when it is added, but still counted: it is item 2 of 3 in the
    // progress and the one failure in the summary.
    add("http://www.example.org/not-a-site");
    add(videoItem("three.flv", "three"));

    m_runner.ToggleDownloading();

    std::vector<std::pair<int, int>> items;
    for (const RunProgress& progress : m_screen.progresses)
        items.emplace_back(progress.item, progress.items);
    EXPECT_THAT(items, ElementsAre(std::pair(1, 3), std::pair(2, 3), std::pair(3, 3)));
    ASSERT_EQ(m_screen.summaries.size(), 1u);
    EXPECT_EQ(m_screen.summaries[0].complete, 2);
    EXPECT_EQ(m_screen.summaries[0].failed, 1);
    EXPECT_FALSE(m_screen.summaries[0].cancelled);
}

TEST_F(QueueRunnerTest, ALongTransferShowsItsSpeedAndTimeLeft)
{
    ScriptedResponse slow = ScriptedResponse::ok(videoBytes(400000), "video/x-flv");
    // After a quarter of the 400000 bytes the server pauses for 800 ms, which keeps the transfer
    // going long enough for a speed to be measured while 300000 bytes are still to come.
    slow.stallAfterBodyBytes = 100000;
    slow.stallFor = 800ms;
    m_server.route("GET", "/v/slow.flv", slow);
    m_server.route("HEAD", "/v/slow.flv", ScriptedResponse::ok(videoBytes(400000), "video/x-flv"));
    add(putFilePage("slow.flv", "/v/slow.flv"));
    add(videoItem("second.flv", "second"));

    m_runner.ToggleDownloading();

    EXPECT_EQ(item(0).statusText(), "Complete");
    // Looks for the first progress with a measured speed, since earlier ones may come without. The
    // total is known from the HEAD, so the time left has to be known along with the speed.
    const auto timed = std::find_if(m_screen.progresses.begin(), m_screen.progresses.end(),
        [](const RunProgress& p) { return p.bytesPerSecond > 0; });
    ASSERT_NE(timed, m_screen.progresses.end());
    EXPECT_EQ(timed->item, 1);
    EXPECT_GE(timed->secondsLeft, 0);
    ASSERT_EQ(m_screen.summaries.size(), 1u);
    EXPECT_EQ(m_screen.summaries[0].complete, 2);
}

TEST_F(QueueRunnerTest, ACancelledRunSaysSoInItsSummary)
{
    add(videoItem("first.flv", videoBytes(200000)));
    atFirstTransferProgress([this] { m_runner.ToggleDownloading(); });

    m_runner.ToggleDownloading();

    // A cancelled run also ends in exactly one summary. The item it was on does not count as
    // complete.
    ASSERT_EQ(m_screen.summaries.size(), 1u);
    EXPECT_TRUE(m_screen.summaries[0].cancelled);
    EXPECT_EQ(m_screen.summaries[0].complete, 0);
}

TEST_F(QueueRunnerTest, AddingAnAddress)
{
    add(m_server.url("/www.putfile.com/a"));
    add("http://www.example.org/video");
    // The repeated address adds no row, but the view is refreshed for it too: three additions give
    // two rows and three refreshes.
    add(m_server.url("/www.putfile.com/a"));

    ASSERT_EQ(m_list.count(), 2);
    EXPECT_EQ(item(0).FileName, "Waiting (Auto Detect)");
    EXPECT_EQ(item(0).statusText(), "Waiting");
    EXPECT_EQ(item(0).FileSize, "????");
    EXPECT_EQ(item(1).Video_URL, "http://www.example.org/video");
    // An unsupported address is kept as a row: "ERROR" stands in the name's column and the reason
    // in the status.
    EXPECT_EQ(item(1).FileName, "ERROR");
    EXPECT_EQ(item(1).statusText(), "Link is not supported");
    EXPECT_EQ(item(1).FileSize, "????");
    EXPECT_EQ(m_screen.refreshes.size(), 3u);
}

TEST_F(QueueRunnerTest, TheTimerStartsTheRunFromItsTick)
{
    add(videoItem("clip.flv", "data"));
    // Set up before the timer starts, so that the end of the run cannot be missed.
    QSignalSpy ended(&m_runner, &QueueRunner::runEnded);
    m_runner.tmrDownload().start();
    EXPECT_EQ(m_runner.tmrDownload().interval(), 200);
    EXPECT_TRUE(m_runner.tmrDownload().isSingleShot());
    // Starting the timer returns at once, and its tick needs the event loop, which does not turn
    // until wait below. The timer fires a single time, so no second run follows from it.
    EXPECT_EQ(item(0).statusText(), "Waiting");

    ASSERT_TRUE(ended.wait(5000));
    EXPECT_EQ(item(0).statusText(), "Complete");
    EXPECT_FALSE(m_runner.tmrDownload().isActive());
}

} // namespace
