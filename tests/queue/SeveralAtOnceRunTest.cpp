// A run of several items at once against the loopback server: each item costs
// its page and one GET of its video, whose answer names and sizes it as a HEAD
// does one item at a time, with the same outcome.

#include "tests/queue/RunnerFixture.h"
#include "tests/support/FfmpegMedia.h"
#include "tests/support/MadeStreams.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestFiles.h"
#include "tests/support/VideoPages.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

namespace {

class SeveralAtOnceRunTest : public RunnerFixture {
protected:
    // From now on videos go to the folder named so.
    void useFolder(const QString& name)
    {
        m_folder.setGiven(m_tmp.filePath(name));
        m_runner.setDownloadFolder(m_folder);
    }

    // A page of a service whose videos are named as their server names them, embedding the
    // video at videoTarget; the page's address.
    std::string namingPage(const std::string& name, const std::string& videoTarget)
    {
        const std::string target = "/www.thatvideosite.com/" + name;
        m_server.route(
            "GET", target, ScriptedResponse::ok("<embed src='" + m_server.url(videoTarget) + "'>"));
        return m_server.url(target);
    }

    std::size_t requestsFor(std::string_view method, const std::string& target) const
    {
        std::size_t count = 0;
        for (const RecordedRequest& request : m_server.requests())
            count += request.method == method && request.target == target ? 1 : 0;
        return count;
    }
};

// What an item came to show.
struct Shown {
    std::string status;
    std::string fileName;
    std::string fileSize;
    bool operator==(const Shown&) const = default;
    friend void PrintTo(const Shown& shown, std::ostream* out)
    {
        *out << shown.status << " | " << shown.fileName << " | " << shown.fileSize;
    }
};

} // namespace

TEST_F(SeveralAtOnceRunTest, AnItemCostsItsPageAndOneGetAndEndsAsItWouldOneAtATime)
{
    const std::string body = videoBytes(150'000);
    const std::string length = "Content-Length: " + std::to_string(body.size()) + "\r\n";
    struct Video {
        const char* name;
        std::string head;
        bool chunked = false;
        // It redirects to /real first.
        bool redirects = false;
    };
    const std::vector<Video> videos {
        { "named",
            "HTTP/1.1 200 OK\r\nContent-Type: video/x-flv\r\n" + length
                + "Content-Disposition: attachment; filename=\"told by the server.flv\"\r\n\r\n" },
        { "plain",
            "HTTP/1.1 200 OK\r\nContent-Type: video/x-flv\r\nAccept-Ranges: bytes\r\n" + length + "\r\n" },
        { "unsized", "HTTP/1.1 200 OK\r\nContent-Type: video/x-flv\r\nTransfer-Encoding: chunked\r\n\r\n",
            true },
        { "redirected",
            "HTTP/1.1 200 OK\r\nContent-Type: video/x-flv\r\n" + length
                + "Content-Disposition: inline; filename=moved.flv\r\n\r\n",
            false, true },
    };
    std::vector<std::vector<Shown>> outcomes;
    for (const int jobs : { 1, 3 }) {
        SCOPED_TRACE("at once: " + std::to_string(jobs));
        useFolder(QStringLiteral("videos-%1").arg(jobs));
        m_runner.setSimultaneousDownloads(jobs);
        const int first = m_list.count();
        std::vector<std::string> targets;
        for (const Video& video : videos) {
            const std::string target
                = "/v/" + std::to_string(jobs) + "/" + std::to_string(&video - &videos[0]);
            ScriptedResponse answer;
            answer.head = video.head;
            answer.body = body;
            answer.chunked = video.chunked;
            if (video.redirects) {
                m_server.route("GET", target, ScriptedResponse::redirect(m_server.url(target + "/real")));
                m_server.route("GET", target + "/real", answer);
            } else {
                m_server.route("GET", target, answer);
            }
            targets.push_back(target);
            m_commands.AddUrlToList(namingPage(std::to_string(jobs) + video.name, target));
        }

        m_runner.ToggleDownloading();

        std::vector<Shown> shown;
        for (std::size_t i = 0; i < videos.size(); ++i) {
            const DownloadItem& done = item(first + int(i));
            shown.push_back({ done.statusText(), done.FileName, done.FileSize });
            EXPECT_TRUE(readFile(m_folder.path() + u'/' + QString::fromStdString(done.FileName)) == body)
                << videos[i].name;
            // One at a time the video is asked about first, as it always was.
            EXPECT_EQ(requestsFor("HEAD", targets[i]), jobs == 1 ? 1u : 0u) << videos[i].name;
            EXPECT_EQ(requestsFor("GET", targets[i]), 1u) << videos[i].name;
        }
        outcomes.push_back(shown);
    }
    EXPECT_EQ(outcomes[1], outcomes[0]);
    EXPECT_THAT(outcomes[1],
        ElementsAre(Shown { "Complete", "told by the server.flv", "146.5 KB" },
            Shown { "Complete", "1", "146.5 KB" }, Shown { "Complete", "2", "0" },
            Shown { "Complete", "moved.flv", "146.5 KB" }));
}

TEST_F(SeveralAtOnceRunTest, AVideoTheServerDoesNotHaveEndsAsItWouldOneAtATime)
{
    std::vector<std::vector<std::string>> failures;
    for (const int jobs : { 1, 2 }) {
        SCOPED_TRACE("at once: " + std::to_string(jobs));
        useFolder(QStringLiteral("videos-%1").arg(jobs));
        m_runner.setSimultaneousDownloads(jobs);
        m_screen.failures.clear();
        const int first = m_list.count();
        for (const char* statusLine : { "HTTP/1.1 404 Not Found", "HTTP/1.1 410 Gone" }) {
            const std::string target
                = "/v/" + std::to_string(jobs) + "/" + std::string(statusLine).substr(9, 3) + ".flv";
            m_server.route("GET", target,
                ScriptedResponse::status(
                    statusLine, "<html>no such video</html>", { "Content-Type: text/html" }));
            m_commands.AddUrlToList(servePutFilePage(m_server, target.substr(3), target));
        }

        m_runner.ToggleDownloading();

        for (int i = first; i < m_list.count(); ++i) {
            EXPECT_EQ(item(i).statusText(), "ERROR");
            EXPECT_EQ(item(i).FileSize, "-1 Bytes");
        }
        EXPECT_THAT(folderEntries(m_folder.path()), ::testing::IsEmpty());
        failures.push_back(m_screen.failures);
    }
    EXPECT_THAT(failures[1],
        UnorderedElementsAre(HasSubstr("The server says the video is not there (status 404)"),
            HasSubstr("The server says the video is not there (status 410)")));
    EXPECT_THAT(failures[1], UnorderedElementsAre(failures[0][0], failures[0][1]));
}

// The name the answer gives is numbered where a complete item of the list has that file, and
// that file stays as it is.
TEST_F(SeveralAtOnceRunTest, ANameToldByTheAnswerIsNumberedWhereAnotherItemsFileIs)
{
    m_runner.setSimultaneousDownloads(2);
    const std::string head
        = "HTTP/1.1 200 OK\r\nContent-Type: video/x-flv\r\nContent-Disposition: attachment; "
          "filename=clip.flv\r\nContent-Length: 5000\r\n\r\n";
    ScriptedResponse first;
    first.head = head;
    first.body = std::string(5000, 'a');
    m_server.route("GET", "/v/a", first);
    m_commands.AddUrlToList(namingPage("a", "/v/a"));
    m_runner.ToggleDownloading();
    ASSERT_EQ(item(0).statusText(), "Complete");
    ASSERT_EQ(item(0).FileName, "clip.flv");

    ScriptedResponse second = first;
    second.body = std::string(5000, 'b');
    m_server.route("GET", "/v/b", second);
    m_commands.AddUrlToList(namingPage("b", "/v/b"));
    m_runner.ToggleDownloading();

    EXPECT_EQ(item(1).statusText(), "Complete");
    EXPECT_EQ(item(1).FileName, "clip (2).flv");
    EXPECT_EQ(readFile(folder() + u"/clip.flv"), std::string(5000, 'a'));
    EXPECT_EQ(readFile(folder() + u"/clip (2).flv"), std::string(5000, 'b'));
}

// An item with a part to continue is asked about first, and its next run asks only for the rest.
TEST_F(SeveralAtOnceRunTest, ACancelledItemsPartIsContinuedByTheNextRun)
{
    m_runner.setSimultaneousDownloads(2);
    ServedFile file;
    file.body = videoBytes(2 << 20);
    file.bytesPerSecond = 4 << 20;
    ASSERT_NO_FATAL_FAILURE(runAndCancelPast(file, 1 << 20));
    const qint64 kept = QFileInfo(folder() + u"/.long.flv.part").size();
    ASSERT_GT(kept, 0);

    file.bytesPerSecond = 0;
    m_server.serveFile("/v/long.flv", file);
    m_runner.ToggleDownloading();

    EXPECT_EQ(item(0).statusText(), "Complete");
    EXPECT_TRUE(readFile(folder() + u"/long.flv") == file.body);
    std::vector<std::string> asked;
    for (const RecordedRequest& request : m_server.requests()) {
        if (request.target == "/v/long.flv")
            asked.push_back(request.method + (request.header("Range").empty() ? "" : " ranged"));
    }
    EXPECT_THAT(asked, ElementsAre("GET", "HEAD", "GET ranged"));
    EXPECT_THAT(folderEntries(folder()), ElementsAre("long.flv"));
}

// A service's page may lead to a playlist: the head of its answer says so, and the item goes on
// as a stream of many pieces, as it does when a HEAD said so.
TEST_F(SeveralAtOnceRunTest, APlaylistThatAServicesPageLeadsToIsDownloadedAsAStream)
{
    const QString made = m_tmp.filePath(QStringLiteral("made"));
    ASSERT_TRUE(madestreams::make(made,
        QString::fromLatin1("-f hls -hls_time 1 -hls_playlist_type vod index.m3u8").split(QLatin1Char(' '))));
    madestreams::serve(m_server, made, "/s", 0);
    std::vector<Shown> outcomes;
    for (const int jobs : { 1, 2 }) {
        SCOPED_TRACE("at once: " + std::to_string(jobs));
        useFolder(QStringLiteral("videos-%1").arg(jobs));
        m_runner.setSimultaneousDownloads(jobs);
        m_commands.AddUrlToList(namingPage("stream" + std::to_string(jobs), "/s/index.m3u8"));

        m_runner.ToggleDownloading();

        const DownloadItem& done = item(m_list.count() - 1);
        outcomes.push_back({ done.statusText(), done.FileName, done.FileSize });
        const auto probe = ffmpegmedia::probe(m_folder.path() + u'/' + QString::fromStdString(done.FileName));
        ASSERT_TRUE(probe) << testing::PrintToString(m_screen.failures);
        EXPECT_NEAR(probe->seconds, madestreams::sourceSeconds, 0.1);
    }
    EXPECT_EQ(outcomes[0].status, "Complete");
    EXPECT_EQ(outcomes[1], outcomes[0]);
}

// The page fetched last is the program's own file: pages fetched side by side replace it, and
// never send it to the desktop's trash as a replaced video goes.
TEST_F(SeveralAtOnceRunTest, PagesFetchedSideBySideNeverSendTheParseFileToTheTrash)
{
    ScopedEnvironment environment;
    ASSERT_TRUE(QDir().mkpath(m_tmp.filePath(QStringLiteral("home"))));
    environment.set("HOME", m_tmp.filePath(QStringLiteral("home")));
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/Trash";
    ASSERT_TRUE(trash.startsWith(m_tmp.path()));
    m_download.setTrashReplaced(true);
    m_runner.setSimultaneousDownloads(4);
    for (int i = 0; i < 12; ++i) {
        const std::string name = "clip" + std::to_string(i) + ".flv";
        ScriptedResponse page
            = ScriptedResponse::ok("<html><a href=\"" + m_server.url("/v/" + name) + "\">x</a></html>");
        // Each page takes its time, so that the pages come in side by side.
        page.delay = std::chrono::milliseconds(20 + 7 * (i % 4));
        m_server.route("GET", "/www.putfile.com/" + name, page);
        serveVideo(m_server, "/v/" + name, "video " + std::to_string(i));
        m_commands.AddUrlToList(m_server.url("/www.putfile.com/" + name));
    }

    m_runner.ToggleDownloading();

    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(item(i).statusText(), "Complete") << i;
        EXPECT_EQ(readFile(folder() + QStringLiteral("/clip%1.flv").arg(i)), "video " + std::to_string(i));
    }
    EXPECT_THAT(folderEntries(trash + u"/files"), ::testing::IsEmpty());
    // Each item under way at once kept its page in a file of its own.
    for (const char* page : { "Parse.qpx", "Parse-2.qpx", "Parse-3.qpx", "Parse-4.qpx" })
        EXPECT_TRUE(QFileInfo::exists(m_tmp.filePath(QString::fromLatin1(page)))) << page;
}
