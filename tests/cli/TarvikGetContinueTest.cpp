// tarvik-get stopped half way, by a signal or a kill that it cannot see, and
// run again with the same address and folder: it continues where it stopped.

#include "tests/support/FfmpegMedia.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MadeStreams.h"
#include "tests/support/PatternBytes.h"
#include "tests/support/TestFiles.h"
#include "tests/support/VideoPages.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <string_view>

using ::testing::ElementsAre;

namespace {

enum class Stop { Kill, Interrupt, Terminate, CutEveryConnection };

struct StopCase {
    Stop stop;
    const char* connections;
    // Where the stop comes: this share of the file sent by the server.
    double at;
    // Bytes sent in all, per byte of the file, at most; 0 where only the bytes are judged.
    double mostSentPerByte;
};

void PrintTo(const StopCase& c, std::ostream* out)
{
    static const char* const names[] = { "SIGKILL", "SIGINT", "SIGTERM", "a cut of every connection" };
    *out << names[int(c.stop)] << " at " << int(c.at * 100) << " %, " << c.connections << " connections";
}

class TarvikGetRunTest : public ::testing::Test {
protected:
    QString home() const { return m_tmp.filePath(QStringLiteral("home")); }
    QString out() const { return m_tmp.filePath(QStringLiteral("out")); }

    // Returns without waiting, so that a test can send a signal while the program runs. Home and
    // configuration lie in the test's own temporary folder, which keeps the user's settings and
    // trash out of the test.
    void start(QProcess& process, const QStringList& arguments) const
    {
        QDir().mkpath(home());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_tmp.filePath(QStringLiteral("config")));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(TARVIK_GET_PATH), arguments);
    }

    // Starts tarvik-get and waits, a minute at most, until the server has sent bytes of
    // bodies; the process runs on.
    ::testing::AssertionResult startAndWaitForBytes(
        QProcess& process, const QStringList& arguments, double bytes)
    {
        start(process, arguments);
        if (!process.waitForStarted())
            return ::testing::AssertionFailure() << "tarvik-get did not start";
        QElapsedTimer waited;
        waited.start();
        while (double(m_server.bodyBytesSent()) < bytes && waited.elapsed() < 60000)
            QThread::msleep(10);
        if (double(m_server.bodyBytesSent()) < bytes)
            return ::testing::AssertionFailure()
                << "only " << m_server.bodyBytesSent() << " of " << bytes << " bytes sent in a minute";
        return ::testing::AssertionSuccess();
    }

    // Waits for the end and gives the exit code, or -1 when the program died by a signal, so that
    // a crash cannot pass for an ordinary status.
    int run(const QStringList& arguments) const
    {
        QProcess process;
        start(process, arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QTemporaryDir m_tmp;
    LoopbackServer m_server;
};

class TarvikGetContinueTest : public TarvikGetRunTest, public ::testing::WithParamInterface<StopCase> { };

// A file of the item's name that stood in the folder goes to the trash, unless --replace says
// to replace it.
TEST_F(TarvikGetRunTest, AReplacedFileGoesToTheTrashUnlessReplaceIsGiven)
{
    const std::string address = serveVideoPage(m_server, "clip.flv", "the new video");
    const QString trashed = home() + QStringLiteral("/.local/share/Trash/files/clip.flv");
    const QString video = out() + QStringLiteral("/clip.flv");
    ASSERT_TRUE(writeFile(video, "the old video"));

    EXPECT_EQ(run({ QStringLiteral("--dir"), out(), QString::fromStdString(address) }), 0);
    EXPECT_EQ(readFile(video), "the new video");
    EXPECT_EQ(readFile(trashed), "the old video");

    ASSERT_TRUE(writeFile(video, "another old video"));
    EXPECT_EQ(
        run({ QStringLiteral("--dir"), out(), QStringLiteral("--replace"), QString::fromStdString(address) }),
        0);
    EXPECT_EQ(readFile(video), "the new video");
    EXPECT_EQ(readFile(trashed), "the old video") << "nothing more went to the trash";
    EXPECT_EQ(QDir(home() + QStringLiteral("/.local/share/Trash/files")).entryList(QDir::Files).size(), 1);
}

// The file a stream becomes replaces one of its name as any video does: into the trash.
TEST_F(TarvikGetRunTest, AStreamsFileThatStoodInTheFolderGoesToTheTrash)
{
    const QString made = m_tmp.filePath(QStringLiteral("made"));
    ASSERT_TRUE(madestreams::make(made,
        QString::fromLatin1("-f hls -hls_time 1 -hls_playlist_type vod index.m3u8").split(QLatin1Char(' ')),
        2));
    madestreams::serve(m_server, made, "/s");
    ASSERT_TRUE(writeFile(out() + QStringLiteral("/index.mp4"), "the old video"));

    EXPECT_EQ(run({ QStringLiteral("--any-site"), QStringLiteral("--dir"), out(),
                  QString::fromStdString(m_server.url("/s/index.m3u8")) }),
        0);
    EXPECT_EQ(readFile(home() + QStringLiteral("/.local/share/Trash/files/index.mp4")), "the old video");
    const auto probe = ffmpegmedia::probe(out() + QStringLiteral("/index.mp4"));
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->videoStreams, 1);
}

// --no-continue starts over whatever part an earlier run left.
TEST_F(TarvikGetRunTest, NoContinueStartsOver)
{
    ServedFile file;
    file.body = std::string(300000, 'n');
    m_server.serveFile("/v/long.flv", file);
    const std::string address = servePutFilePage(m_server, "long", "/v/long.flv");
    QDir().mkpath(out());
    ASSERT_TRUE(writeFile(out() + QStringLiteral("/.long.flv.part"), std::string(1000, 'n')));
    ASSERT_TRUE(writeFile(out() + QStringLiteral("/.long.flv.part-info"),
        "tarvik-part 1\naddress " + address + "\nurl " + m_server.url("/v/long.flv")
            + "\nvalidator \"v1\"\nlength 300000\nranges bytes\norder sequential\ndone 0-1000\n"));

    EXPECT_EQ(run({ QStringLiteral("--dir"), out(), QStringLiteral("--no-continue"),
                  QStringLiteral("--connections"), QStringLiteral("1"), QString::fromStdString(address) }),
        0);

    EXPECT_TRUE(readFile(out() + QStringLiteral("/long.flv")) == file.body);
    for (const RecordedRequest& request : m_server.requests())
        EXPECT_EQ(request.header("Range"), "") << request.target;
}

// Stopped anywhere (by a kill it cannot see, a signal, or a network that drops every
// connection at once) and run again, the file is the server's to the byte, and what was
// kept is not asked for again.
TEST_P(TarvikGetContinueTest, AStoppedRunIsContinuedByTheNextOne)
{
    const StopCase& c = GetParam();
    ServedFile file;
    file.body.resize(32 << 20);
    for (std::size_t i = 0; i < file.body.size(); ++i)
        file.body[i] = static_cast<char>((i * 31 + i / 4093) % 251);
    // Slow enough that the half takes seconds: a kill loses what came after the record's
    // last save, at most a second's worth.
    file.bytesPerSecond = std::string_view(c.connections) == "1" ? 2 << 20 : 256 << 10;
    m_server.serveFile("/v/long.flv", file);
    const std::string address = servePutFilePage(m_server, "long", "/v/long.flv");
    const QStringList arguments { QStringLiteral("--dir"), out(), QStringLiteral("--connections"),
        QString::fromLatin1(c.connections), QString::fromStdString(address) };
    const QString part = out() + QStringLiteral("/.long.flv.part");
    const auto sent = [&] { return double(m_server.bodyBytesSent()) / double(file.body.size()); };

    {
        QProcess first;
        const auto stop = qScopeGuard([&] {
            first.kill();
            first.waitForFinished();
        });
        ASSERT_TRUE(startAndWaitForBytes(first, arguments, c.at * double(file.body.size())));
        switch (c.stop) {
        case Stop::Kill:
        case Stop::Interrupt:
        case Stop::Terminate: {
            const int signalNumber = c.stop == Stop::Kill ? SIGKILL
                : c.stop == Stop::Interrupt               ? SIGINT
                                                          : SIGTERM;
            ::kill(static_cast<pid_t>(first.processId()), signalNumber);
            ASSERT_TRUE(first.waitForFinished(20000));
            if (signalNumber == SIGKILL)
                EXPECT_EQ(first.exitStatus(), QProcess::CrashExit);
            else
                EXPECT_EQ(first.exitCode(), 128 + signalNumber);
            EXPECT_FALSE(QFileInfo::exists(out() + QStringLiteral("/long.flv")));
            EXPECT_TRUE(QFileInfo::exists(part));
            break;
        }
        case Stop::CutEveryConnection:
            // The run goes on by itself: its next attempt is the continue.
            file.bytesPerSecond = 0;
            m_server.serveFile("/v/long.flv", file);
            m_server.cutEveryConnection();
            ASSERT_TRUE(first.waitForFinished(60000));
            EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
            break;
        }
    }

    if (c.stop != Stop::CutEveryConnection) {
        file.bytesPerSecond = 0;
        m_server.serveFile("/v/long.flv", file);
        QProcess second;
        start(second, arguments);
        ASSERT_TRUE(second.waitForFinished(60000));
        EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    }

    EXPECT_TRUE(readFile(out() + QStringLiteral("/long.flv")) == file.body) << "byte-exact";
    if (c.mostSentPerByte > 0) {
        EXPECT_LE(sent(), c.mostSentPerByte)
            << m_server.bodyBytesSent() << " bytes sent for " << file.body.size();
    }
    EXPECT_THAT(QDir(out()).entryList(QDir::Files | QDir::Hidden), ElementsAre(QStringLiteral("long.flv")));
}

// A stream of many pieces: killed half way, the next run fetches the pieces missing and
// the rest of those begun, and joins the same file as a run that was never stopped.
TEST_F(TarvikGetRunTest, AStreamKilledHalfWayIsContinuedPieceByPiece)
{
    const QString made = m_tmp.filePath(QStringLiteral("made"));
    ASSERT_TRUE(madestreams::make(made,
        QString::fromLatin1("-f hls -hls_time 1 -hls_playlist_type vod index.m3u8").split(QLatin1Char(' ')),
        12,
        QString::fromLatin1("-c:v libx264 -preset ultrafast -b:v 2M -g 25 -c:a aac")
            .split(QLatin1Char(' '))));
    const double streamBytes = double(madestreams::bytesOf(made, { QStringLiteral(".ts") }));
    madestreams::serve(m_server, made, "/s", 128 << 10);
    const QStringList arguments { QStringLiteral("--any-site"), QStringLiteral("--dir"), out(),
        QStringLiteral("--connections"), QStringLiteral("8"),
        QString::fromStdString(m_server.url("/s/index.m3u8")) };
    const QString parts = out() + QStringLiteral("/.index.m3u8.parts");
    {
        QProcess first;
        const auto stop = qScopeGuard([&] {
            first.kill();
            first.waitForFinished();
        });
        ASSERT_TRUE(startAndWaitForBytes(first, arguments, 0.5 * streamBytes));
        ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
        ASSERT_TRUE(first.waitForFinished(20000));
        EXPECT_TRUE(QFileInfo::exists(parts + QStringLiteral("/record")));
    }
    // The server's answers to the killed run end as it finds their connections gone.
    QElapsedTimer ending;
    ending.start();
    while (m_server.answersUnderWay() > 0 && ending.elapsed() < 20000)
        QThread::msleep(10);
    ASSERT_EQ(m_server.answersUnderWay(), 0);
    // What the kill left: the pieces done and the bytes of those begun. What the server had
    // sent that had not reached them yet is lost with the process, more of it the slower
    // the machine: the next run is judged by what it asks for.
    const double kept
        = double(madestreams::bytesOf(parts, { QStringLiteral(".piece"), QStringLiteral(".partial") }));
    ASSERT_GT(kept, 0);
    const double sentBefore = double(m_server.bodyBytesSent());
    madestreams::serve(m_server, made, "/s");
    EXPECT_EQ(run(arguments), 0);
    // The playlist again, and the bytes missing; a piece more at most, one done as the kill
    // came, before the record named it.
    double largestPiece = 0;
    for (const QFileInfo& piece : QDir(made).entryInfoList({ QStringLiteral("*.ts") }, QDir::Files))
        largestPiece = std::max(largestPiece, double(piece.size()));
    const double playlist = double(madestreams::bytesOf(made, { QStringLiteral(".m3u8") }));
    EXPECT_LE(double(m_server.bodyBytesSent()) - sentBefore, playlist + streamBytes - kept + largestPiece)
        << "of " << streamBytes << " bytes, " << kept << " kept";
    EXPECT_THAT(QDir(out()).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
        ElementsAre(QStringLiteral("index.mp4")));
    const auto probe = ffmpegmedia::probe(out() + QStringLiteral("/index.mp4"));
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->videoStreams, 1);
    EXPECT_EQ(probe->audioStreams, 1);
    EXPECT_NEAR(probe->seconds, 12.0, 0.1);

    const QString again = m_tmp.filePath(QStringLiteral("again"));
    EXPECT_EQ(run({ QStringLiteral("--any-site"), QStringLiteral("--dir"), again,
                  QString::fromStdString(m_server.url("/s/index.m3u8")) }),
        0);
    EXPECT_TRUE(
        readFile(again + QStringLiteral("/index.mp4")) == readFile(out() + QStringLiteral("/index.mp4")))
        << "not the file of an unbroken run";
}

// A file replaced on the server while it comes in is saved as its new version, whatever its
// length: what was said of the old one before the run (its length, its size in the table)
// gives way to what the server says of the new one. On one connection the change shows when
// the cut transfer is continued; on several, when the next piece is asked for.
TEST_F(TarvikGetRunTest, AFileReplacedDuringTheRunIsSavedAsItsNewVersionWhateverItsLength)
{
    constexpr std::size_t size = 8 << 20;
    struct Case {
        const char* name;
        const char* connections;
        std::size_t newSize;
        const char* sizeShown;
    } cases[] = {
        { "one connection, the same length", "1", size, "8 MB" },
        { "one connection, shorter", "1", size / 2, "4 MB" },
        { "one connection, longer", "1", size * 3 / 2, "12 MB" },
        { "several connections, the same length", "8", size, "8 MB" },
        { "several connections, shorter", "8", size / 2, "4 MB" },
        { "several connections, longer", "8", size * 3 / 2, "12 MB" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = "/v/changing-" + std::to_string(&c - cases) + ".flv";
        ServedFile before;
        before.body = patternBytes(size, 0);
        before.bytesPerSecond = std::string_view(c.connections) == "1" ? 4 << 20 : 512 << 10;
        m_server.serveFile(target, before);
        ServedFile after;
        after.body = patternBytes(c.newSize, 7);
        after.etag = "\"v2\"";
        after.lastModified = "Wed, 02 Feb 2022 10:00:00 GMT";
        const std::string name = "changing-" + std::to_string(&c - cases);
        const std::string address = servePutFilePage(m_server, name, target);
        const std::size_t sentBefore = m_server.bodyBytesSent();

        QProcess run;
        const auto stop = qScopeGuard([&] {
            run.kill();
            run.waitForFinished();
        });
        ASSERT_TRUE(startAndWaitForBytes(run,
            { QStringLiteral("--dir"), out(), QStringLiteral("--connections"),
                QString::fromLatin1(c.connections), QString::fromStdString(address) },
            double(sentBefore) + 0.25 * double(size)));
        m_server.serveFile(target, after);
        if (std::string_view(c.connections) == "1")
            m_server.cutEveryConnection();
        ASSERT_TRUE(run.waitForFinished(60000));
        const std::string table = run.readAllStandardOutput().toStdString();
        EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
        EXPECT_NE(table.find("\tComplete\t" + name + ".flv\t" + c.sizeShown + "\t"), std::string::npos)
            << table;
        EXPECT_TRUE(readFile(out() + QString::fromStdString("/" + name + ".flv")) == after.body)
            << "the new version, whole";
    }
}

// Killed again and again, each time further on, on one connection and on several: each run
// continues what the last left, the last one completes it, and the file is the server's to
// the byte with little asked for twice.
TEST_F(TarvikGetRunTest, ARunKilledAgainAndAgainIsContinuedEachTime)
{
    for (const char* connections : { "1", "8" }) {
        SCOPED_TRACE(connections);
        const std::string name = std::string("killed-") + connections;
        const std::string target = "/v/" + name + ".flv";
        ServedFile file;
        file.body.resize(16 << 20);
        for (std::size_t i = 0; i < file.body.size(); ++i)
            file.body[i] = static_cast<char>((i * 29 + i / 8191) % 253);
        file.bytesPerSecond = std::string_view(connections) == "1" ? 2 << 20 : 256 << 10;
        m_server.serveFile(target, file);
        const QStringList arguments { QStringLiteral("--dir"), out(), QStringLiteral("--connections"),
            QString::fromLatin1(connections),
            QString::fromStdString(servePutFilePage(m_server, name, target)) };
        const double sentBefore = double(m_server.bodyBytesSent());
        for (const double share : { 0.2, 0.45, 0.7 }) {
            SCOPED_TRACE(share);
            QProcess killed;
            const auto stop = qScopeGuard([&] {
                killed.kill();
                killed.waitForFinished();
            });
            ASSERT_TRUE(
                startAndWaitForBytes(killed, arguments, sentBefore + share * double(file.body.size())));
            ::kill(static_cast<pid_t>(killed.processId()), SIGKILL);
            ASSERT_TRUE(killed.waitForFinished(20000));
        }
        file.bytesPerSecond = 0;
        m_server.serveFile(target, file);
        EXPECT_EQ(run(arguments), 0);

        EXPECT_TRUE(readFile(out() + QString::fromStdString("/" + name + ".flv")) == file.body)
            << "byte-exact";
        const double sent = (double(m_server.bodyBytesSent()) - sentBefore) / double(file.body.size());
        EXPECT_LE(sent, 1.25) << "bytes sent per byte of the file";
    }
}

// Killed part way, then the file changes before the next run: replaced on the server, or its
// address now sent on to another server. The next run continues the part only where it is
// still the same version, else it starts over, and the file is one version: the one served now.
TEST_F(TarvikGetRunTest, AFileChangedBetweenRunsIsContinuedOnlyWhereItIsTheSameVersion)
{
    constexpr std::size_t size = 8 << 20;
    enum class Change { Replaced, SentOnUnchanged, SentOnReplaced };
    struct Case {
        const char* name;
        const char* connections;
        Change change;
        std::size_t newSize;
    } cases[] = {
        { "one connection, replaced by one of the same length", "1", Change::Replaced, size },
        { "one connection, sent on to another server that has the same file", "1", Change::SentOnUnchanged,
            size },
        { "several connections, replaced by one of the same length", "8", Change::Replaced, size },
        { "several connections, replaced by a shorter one", "8", Change::Replaced, size / 2 },
        { "several connections, replaced by a longer one", "8", Change::Replaced, size * 3 / 2 },
        { "several connections, sent on to another server that has the same file", "8",
            Change::SentOnUnchanged, size },
        { "several connections, sent on to another server that has another version", "8",
            Change::SentOnReplaced, size },
        { "several connections, sent on to another server that has a shorter version", "8",
            Change::SentOnReplaced, size / 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "between-" + std::to_string(&c - cases);
        const std::string target = "/v/" + name + ".flv";
        ServedFile before;
        before.body = patternBytes(size, 0);
        before.bytesPerSecond = std::string_view(c.connections) == "1" ? 2 << 20 : 512 << 10;
        m_server.serveFile(target, before);
        ServedFile after;
        after.body = patternBytes(c.newSize, 7);
        after.etag = "\"v2\"";
        after.lastModified = "Wed, 02 Feb 2022 10:00:00 GMT";
        const QStringList arguments { QStringLiteral("--dir"), out(), QStringLiteral("--connections"),
            QString::fromLatin1(c.connections),
            QString::fromStdString(servePutFilePage(m_server, name, target)) };
        {
            QProcess first;
            const auto stop = qScopeGuard([&] {
                first.kill();
                first.waitForFinished();
            });
            ASSERT_TRUE(startAndWaitForBytes(
                first, arguments, double(m_server.bodyBytesSent()) + 0.4 * double(size)));
            ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
            ASSERT_TRUE(first.waitForFinished(20000));
        }
        ASSERT_TRUE(QFileInfo::exists(out() + QString::fromStdString("/." + name + ".flv.part")));

        LoopbackServer other;
        const std::string* expected = &after.body;
        switch (c.change) {
        case Change::Replaced:
            m_server.serveFile(target, after);
            break;
        case Change::SentOnUnchanged:
            before.bytesPerSecond = 0;
            other.serveFile(target, before);
            expected = &before.body;
            break;
        case Change::SentOnReplaced:
            other.serveFile(target, after);
            break;
        }
        if (c.change != Change::Replaced) {
            m_server.stopServing(target);
            m_server.route("*", target, ScriptedResponse::redirect(other.url(target)));
        }
        QProcess second;
        start(second, arguments);
        ASSERT_TRUE(second.waitForFinished(60000));
        EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
        EXPECT_TRUE(readFile(out() + QString::fromStdString("/" + name + ".flv")) == *expected)
            << "one version, whole";
        if (c.change == Change::SentOnUnchanged) {
            EXPECT_LT(double(other.bodyBytesSent()), 0.7 * double(size)) << "the part continued";
        }
    }
}

// One connection writes in order; several write in pieces, and a stop keeps every piece
// the record names. At half way the next run sends little more than the rest.
INSTANTIATE_TEST_SUITE_P(Stops, TarvikGetContinueTest,
    ::testing::Values(StopCase { Stop::Kill, "1", 0.5, 1.1 }, StopCase { Stop::Interrupt, "1", 0.5, 1.05 },
        StopCase { Stop::Terminate, "1", 0.5, 1.05 }, StopCase { Stop::Kill, "8", 0.5, 1.10 },
        StopCase { Stop::Interrupt, "8", 0.5, 1.10 }, StopCase { Stop::CutEveryConnection, "8", 0.5, 1.10 },
        StopCase { Stop::Kill, "8", 0.1, 0 }, StopCase { Stop::Kill, "8", 0.85, 0 },
        StopCase { Stop::Interrupt, "8", 0.2, 0 }, StopCase { Stop::CutEveryConnection, "8", 0.15, 0 },
        StopCase { Stop::CutEveryConnection, "8", 0.8, 0 }));

} // namespace
