// tarvik-get where a shell, the file system or a server makes life hard:
// standard descriptors closed or full, more addresses than the list holds, a
// folder in which another user's file cannot be replaced, figures that pass
// the range of int, a batch on standard input that never ends.

#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/SharedPlace.h"
#include "tests/support/TestFiles.h"
#include "tests/support/VideoPages.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using Stream = ChildSetup::Stream;

class TarvikGetRobustnessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        QDir().mkpath(home());
    }

    QString home() const { return m_tmp.filePath(QStringLiteral("home")); }
    QString folder(const char* name) const { return m_tmp.filePath(QString::fromLatin1(name)); }

    // The program in a home of its own, so that no real settings are read.
    ChildSetup setup(const std::vector<std::string>& arguments, const QString& inHome = {},
        const QString& program = QStringLiteral(TARVIK_GET_PATH)) const
    {
        ChildSetup child;
        child.arguments.push_back(program.toStdString());
        child.arguments.insert(child.arguments.end(), arguments.begin(), arguments.end());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString homeFolder = inHome.isEmpty() ? home() : inHome;
        env.insert(QStringLiteral("HOME"), homeFolder);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"),
            inHome.isEmpty() ? m_tmp.filePath(QStringLiteral("config"))
                             : QDir(inHome).filePath(QStringLiteral(".config")));
        for (const QString& entry : env.toStringList())
            child.environment.push_back(entry.toStdString());
        return child;
    }

    QTemporaryDir m_tmp;
    LoopbackServer m_server;
};

TEST_F(TarvikGetRobustnessTest, ClosedOrFullStandardDescriptorsNeitherStopTheRunNorLoseTheTableUnsaid)
{
    const std::string address = serveVideoPage(m_server, "clip.flv", "the video");
    struct Case {
        const char* name;
        Stream in, out, err;
        int exitCode;
        std::string message;
    } cases[] = {
        { "input closed", Stream::Closed, Stream::Capture, Stream::Capture, 0, "" },
        { "all three closed", Stream::Closed, Stream::Closed, Stream::Closed, 1, "" },
        { "output and error closed", Stream::DevNull, Stream::Closed, Stream::Closed, 1, "" },
        { "output closed", Stream::DevNull, Stream::Closed, Stream::Capture, 1,
            "tarvik-get: cannot write the table: standard output is closed" },
        { "output on a full disk", Stream::DevNull, Stream::DevFull, Stream::Capture, 1,
            "tarvik-get: cannot write the table: No space left on device" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString into = folder(c.name);
        ChildSetup child = setup({ "--dir", into.toStdString(), address });
        child.in = c.in;
        child.out = c.out;
        child.err = c.err;

        const ChildResult r = runChild(child);

        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(readFile(into + u"/clip.flv"), "the video") << "the run went on";
        if (c.out == Stream::Capture) {
            EXPECT_THAT(r.out, HasSubstr("\tComplete\tclip.flv\t"));
        }
        if (!c.message.empty()) {
            EXPECT_THAT(r.err, HasSubstr(c.message));
        }
    }
}

TEST_F(TarvikGetRobustnessTest, AddressesThatTheFullListLeavesOutAreCounted)
{
    // Addresses of no supported site: each item ends at once, so a full list runs in moments.
    QByteArray batch;
    for (int i = 0; i < 32767 + 5; ++i)
        batch += "http://www.example.org/watch?v=" + QByteArray::number(i) + "\n";
    const QString many = m_tmp.filePath(QStringLiteral("many.txt"));
    ASSERT_TRUE(writeFile(many, batch));
    QByteArray full = batch.left(batch.indexOf("http://www.example.org/watch?v=32767\n"));
    full += "http://www.example.org/watch?v=0\n";
    const QString exactlyFull = m_tmp.filePath(QStringLiteral("full.txt"));
    ASSERT_TRUE(writeFile(exactlyFull, full));

    struct Case {
        const char* name;
        QString batchFile;
        bool leftOut;
    } cases[] = {
        { "five beyond the cap", many, true },
        { "a repeated address is no address left out", exactlyFull, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildResult r
            = runChild(setup({ "--dir", folder("out").toStdString(), "-a", c.batchFile.toStdString() }));

        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 32767);
        // The count comes before the run's lines.
        const std::string first = r.err.substr(0, r.err.find('\n'));
        if (c.leftOut) {
            EXPECT_EQ(first, "tarvik-get: 5 addresses left out: the list holds at most 32767");
        } else {
            EXPECT_THAT(first, Not(HasSubstr("left out")));
        }
    }
}

TEST_F(TarvikGetRobustnessTest, AnotherUsersFileInAStickyFolderIsNeitherOverwrittenNorReportedComplete)
{
    ASSERT_EQ(::geteuid(), 0u) << "needs root to act as two users";
    // The build and the test's folder may lie where the other user cannot go (root's home, a
    // private temporary folder): it runs a copy, in a folder that it can reach.
    QString why;
    const std::unique_ptr<QTemporaryDir> place = sharedplace::makeFolder(&why);
    ASSERT_TRUE(place) << "cannot run the program as another user: " << why.toStdString();
    const QString program = sharedplace::copyProgram(QStringLiteral(TARVIK_GET_PATH), place->path(), &why);
    ASSERT_FALSE(program.isEmpty()) << why.toStdString();
    // Like /tmp: everyone may write into the folder, nobody may replace another's file. The
    // old file may be written into by all, so the earlier in-place writes could spoil it.
    constexpr uid_t owner = 65534;
    constexpr uid_t runner = 65533;
    const QString shared = place->filePath(QStringLiteral("shared"));
    const QString runnerHome = place->filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(runnerHome));
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(shared.toLocal8Bit().constData(), 01777), 0);
    const std::string old(100000, 'o');
    ASSERT_TRUE(writeFile(shared + u"/clip.flv", old));
    const QByteArray oldPath = QString(shared + u"/clip.flv").toLocal8Bit();
    ASSERT_EQ(::chown(oldPath.constData(), owner, owner), 0);
    ASSERT_EQ(::chmod(oldPath.constData(), 0666), 0);
    ASSERT_EQ(::chmod(runnerHome.toLocal8Bit().constData(), 0777), 0);
    const std::string address = serveVideoPage(m_server, "clip.flv", "short new video");

    ChildSetup child = setup({ "--dir", shared.toStdString(), address }, runnerHome, program);
    child.user = runner;
    child.group = runner;
    const ChildResult r = runChild(child);

    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_THAT(r.out, HasSubstr("1\tERROR\tclip.flv\t"));
    EXPECT_THAT(r.err, HasSubstr("Cannot replace"));
    EXPECT_TRUE(readFile(shared + u"/clip.flv") == old) << "the old file was changed";
    EXPECT_THAT(QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        ElementsAre(QStringLiteral("clip.flv")));
}

TEST_F(TarvikGetRobustnessTest, TheLiveBarGoesOnPastAPercentageBeyondInt)
{
    // One byte announced and 40 MB sent in chunks: the percentage passes the range of int at
    // 21 MB. The pause at 30 MB makes the bar be drawn again past that point. (A GET that
    // announced its own length would contradict the HEAD and end the item ERROR.)
    const std::string body(40 << 20, 'v');
    ScriptedResponse get;
    get.head = "HTTP/1.1 200 OK\r\nContent-Type: video/x-flv\r\nTransfer-Encoding: chunked\r\n\r\n";
    get.body = body;
    get.chunked = true;
    get.chunkSize = 64 * 1024;
    get.stallAfterBodyBytes = 30 << 20;
    get.stallFor = std::chrono::milliseconds(300);
    m_server.route("GET", "/v/big.flv", get);
    ScriptedResponse head;
    head.head = "HTTP/1.1 200 OK\r\nContent-Type: video/x-flv\r\nContent-Length: 1\r\n\r\n";
    m_server.route("HEAD", "/v/big.flv", head);
    const std::string address = servePutFilePage(m_server, "big", "/v/big.flv");

    ChildSetup child = setup({ "--dir", folder("out").toStdString(), address });
    child.err = Stream::Terminal;
    child.terminalColumns = 200;
    const ChildResult r = runChild(child);

    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(QFile(folder("out") + u"/big.flv").size(), qint64(body.size()));
    // The figure after the percentage is what the bar shows as done.
    double largest = 0;
    const QRegularExpression figures(QStringLiteral(" 100% ([0-9]+(?:[.,][0-9]+)?) MB"));
    for (auto match = figures.globalMatch(QString::fromStdString(r.err)); match.hasNext();)
        largest = std::max(largest, match.next().captured(1).replace(u',', u'.').toDouble());
    EXPECT_GE(largest, 28.0) << r.err.substr(r.err.size() > 2000 ? r.err.size() - 2000 : 0);
}

// "-a -" reads the batch from a terminal, or from a pipe whose writer says nothing: a signal
// ends the reading as it ends a run, with 128 + its number.
TEST_F(TarvikGetRobustnessTest, ASignalEndsTheReadingOfABatchThatNeverEnds)
{
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    const QString terminalPath = QString::fromLocal8Bit(::ptsname(terminal));
    const struct {
        int signalNumber;
        bool fromTerminal;
    } cases[] = { { SIGINT, true }, { SIGTERM, true }, { SIGINT, false }, { SIGTERM, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            (c.fromTerminal ? "terminal, signal " : "silent pipe, signal ") + std::to_string(c.signalNumber));
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_tmp.filePath(QStringLiteral("config")));
        program.setProcessEnvironment(env);
        if (c.fromTerminal)
            program.setStandardInputFile(terminalPath);
        program.start(QStringLiteral(TARVIK_GET_PATH),
            { QStringLiteral("--dir"), folder("videos"), QStringLiteral("-a"), QStringLiteral("-") });
        ASSERT_TRUE(program.waitForStarted());
        if (!c.fromTerminal)
            program.write("http://www.youtube.com/watch?v=1\n");
        // Well into the read.
        program.waitForFinished(500);
        ASSERT_EQ(program.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(program.processId()), c.signalNumber);
        ASSERT_TRUE(program.waitForFinished(5000)) << "still reading after the signal";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 128 + c.signalNumber) << program.readAllStandardError().toStdString();
    }
    ::close(terminal);
}

} // namespace
