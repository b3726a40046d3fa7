// The window's side of the browser road, over the window's real list, commands and
// runner against the loopback server: which address an item stands for, what the host
// is answered, and the browser's cookies riding with the item to a gated video.

#include "monitor/BrowserIntake.h"

#include "platform/MailboxReceiver.h"
#include "tests/queue/RunnerFixture.h"
#include "tests/support/TestFiles.h"
#include "tests/support/VideoPages.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace std::chrono_literals;
using platform::BrowserItem;

namespace {

// The intake works on the list, commands and runner that RunnerFixture builds. The two lambdas
// stand in for the outside world: the first collects answers instead of mailing them, the second
// supplies the Any Site setting. Both reach the fixture through this, so what they touch is
// declared ahead of m_intake and outlives it.
class BrowserIntakeTest : public RunnerFixture {
protected:
    std::vector<std::string> addresses() const
    {
        std::vector<std::string> result;
        for (const DownloadItem& listed : m_list.items())
            result.push_back(listed.Video_URL);
        return result;
    }

    // Read through the lambda at the moment it is called, so a test can flip it between items
    // without building a new intake.
    bool m_anySite = false;
    // Only onItem() answers through this; take() hands its answer back as the return value.
    std::vector<std::pair<qint32, QString>> m_replies;
    BrowserIntake m_intake { m_commands, m_list, m_runner,
        [this](qint32 handle, const QString& answer) { m_replies.emplace_back(handle, answer); },
        [this] { return m_anySite; } };
};

TEST_F(BrowserIntakeTest, TheItemStandsForTheClickedAddressWhenTarvikKnowsItElseForThePage)
{
    struct Case {
        const char* what;
        QString page;
        QString media;
        bool anySite;
        const char* answer;
        // Empty when the item must be refused and the list must stay empty.
        std::string listed;
    };
    const QString videoPage = QStringLiteral("http://www.youtube.com/watch?v=abc");
    const QString blog = QStringLiteral("https://blog.example.org/post");
    const QString file = QStringLiteral("https://cdn.example.org/clip.mp4");
    // A known page wins over the media, so a file on a supported page lists the page. The media
    // gets its turn when the page is not known: the blog with videoPage as its link lists
    // videoPage. Any Site lets through what no service matches, the file first and the page when
    // there is no media.
    const std::vector<Case> cases {
        { "a supported page", videoPage, {}, false, "Added", videoPage.toStdString() },
        { "a page of no service", blog, {}, false, "Not a video Tarvik knows", {} },
        { "a link to a supported page on a blog", blog, videoPage, false, "Added", videoPage.toStdString() },
        { "a video file on a supported page", videoPage, file, false, "Added", videoPage.toStdString() },
        { "a video file with Any Site on", blog, file, true, "Added", file.toStdString() },
        { "a blog with Any Site on", blog, {}, true, "Added", blog.toStdString() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // videoPage is expected as "Added" in three rows. Left in the list from an earlier row, it
        // would be answered as already there.
        while (!m_list.IsListEmpty())
            m_list.RemoveItem(1);
        m_anySite = c.anySite;
        BrowserItem item;
        item.page = c.page;
        item.media = c.media;

        EXPECT_EQ(m_intake.take(item), QString::fromLatin1(c.answer));

        EXPECT_EQ(addresses(),
            c.listed.empty() ? std::vector<std::string>() : std::vector<std::string> { c.listed });
    }
    // Adding has started the timer. Stopped here, no run goes out to the addresses in the table,
    // which are not on the loopback server.
    m_runner.tmrDownload().stop();
}

TEST_F(BrowserIntakeTest, AnItemSentAgainIsAlreadyInTheListAndAFailedOneGoesAgain)
{
    BrowserItem item;
    item.page = QStringLiteral("http://www.youtube.com/watch?v=abc");
    ASSERT_EQ(m_intake.take(item), QStringLiteral("Added"));
    EXPECT_TRUE(m_list.at(0).FromBrowser) << "so that a restart can tell it needs the browser";
    // A failure leaves its mark in two places, the state and the file name, and the second take
    // has to undo both.
    m_list.setState(0, ItemState::failed("no video in the page"));
    m_list.setFileName(0, std::string("Process failed."));

    // The answer is the same whether or not the item goes again; the retry shows only in the list
    // and the timer.
    EXPECT_EQ(m_intake.take(item), QStringLiteral("Already in the list"));

    EXPECT_EQ(m_list.count(), 1);
    EXPECT_EQ(item.page.toStdString(), m_list.at(0).Video_URL);
    EXPECT_EQ(m_list.at(0).statusText(), "Waiting");
    // The name that the list gave in place of a file's is looked for again.
    EXPECT_EQ(m_list.at(0).FileName, "Waiting (Auto Detect)");
    EXPECT_TRUE(m_runner.tmrDownload().isActive()) << "a run starts for it";
    m_runner.tmrDownload().stop();
}

TEST_F(BrowserIntakeTest, AGatedVideoFromTheBrowserIsDownloadedWithItsCookieAndTheHostIsAnswered)
{
    // The page and the video it links to both name the cookie, so it must go along with both
    // requests for the item to end as Complete.
    ScriptedResponse page
        = ScriptedResponse::ok("<html><a href=\"" + m_server.url("/v/gated.flv") + "\">x</a></html>");
    page.requiredCookie = "login=yes";
    m_server.route("GET", "/www.putfile.com/gated.flv", page);
    ServedFile video;
    video.body = videoBytes(5000);
    video.requiredCookie = "login=yes";
    m_server.serveFile("/v/gated.flv", video);
    BrowserItem item;
    item.page = QString::fromStdString(m_server.url("/www.putfile.com/gated.flv"));
    item.referer = item.page;
    item.userAgent = QStringLiteral("Browser/2.0");
    item.cookies.append(
        { QString::fromStdString(m_server.url("/")), QStringLiteral("login"), QStringLiteral("yes"), false });
    item.replyHandle = 4242;
    // Watching before the item goes in, so that the end of the run cannot be missed.
    QSignalSpy ended(&m_runner, &QueueRunner::runEnded);

    m_intake.onItem(item);

    // No events have run since onItem(), so the answer is given at once and does not wait for the
    // download.
    ASSERT_EQ(m_replies.size(), 1u);
    EXPECT_EQ(m_replies.front(), std::make_pair(qint32(4242), QStringLiteral("Added")));
    ASSERT_TRUE(ended.wait(10000)) << "a run starts by itself, as for a copied address";
    EXPECT_EQ(m_list.at(0).statusText(), "Complete");
    EXPECT_TRUE(readFile(folder() + QStringLiteral("/gated.flv")) == videoBytes(5000));
    // The browser's identity has to be on the page request and the file request alike; the referer
    // here is the page's own address.
    for (const RecordedRequest& request : m_server.requests()) {
        SCOPED_TRACE(request.method + " " + request.target);
        EXPECT_EQ(request.header("User-Agent"), "Browser/2.0");
        EXPECT_EQ(request.header("Referer"), item.page.toStdString());
    }
}

TEST_F(BrowserIntakeTest, TheAnswerReachesTheHostsMailbox)
{
    // The host's mailbox, in a process of its own as the host is.
    const QString runtime = m_tmp.filePath(QStringLiteral("runtime"));
    ::mkdir(QFile::encodeName(runtime).constData(), 0700);
    QProcess host;
    host.start(QStringLiteral(TARVIK_MAILBOX_PEER),
        { QStringLiteral("receive"), runtime + QStringLiteral("/tarvik"), QStringLiteral("fresh") });
    // The host prints its line once it listens. Reading it first gives the handle to answer to,
    // and makes sure there is a mailbox to send to.
    ASSERT_TRUE(host.waitForReadyRead(5000));
    const QString listening = QString::fromUtf8(host.readLine()).trimmed();
    ASSERT_TRUE(listening.startsWith(u"listening ")) << listening.toStdString();
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    // The host was given its folder as an argument; the intake in this process finds the same one
    // through the variable.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    // Built without the two callbacks, unlike m_intake, so the answer takes the default way out,
    // to the mailbox.
    BrowserIntake intake(m_commands, m_list, m_runner);
    BrowserItem item;
    item.page = QStringLiteral("https://blog.example.org/post");
    // "listening " is ten characters long, so the handle starts at position 10.
    item.replyHandle = listening.mid(10).toInt();

    intake.onItem(item);

    // Put back before the next ASSERT, which would leave the test early and the variable changed.
    qputenv("XDG_RUNTIME_DIR", oldRuntime);
    ASSERT_TRUE(host.waitForReadyRead(5000));
    const QByteArray text = host.readLine().trimmed();
    host.kill();
    host.waitForFinished();
    // The first five characters of the host's line come before the text, which is percent-encoded.
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromPercentEncoding(text.mid(5))),
        QStringLiteral("Not a video Tarvik knows"));
}

} // namespace
