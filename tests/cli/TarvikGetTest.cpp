// tarvik-get as its users meet it: a real process against the loopback server.

#include "tests/support/FfmpegMedia.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MadeStreams.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TinyProxy.h"
#include "tests/support/VideoPages.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

using namespace std::chrono_literals;

// Runs the downloader as a separate process and judges it by its exit code, its tab-separated
// table, its messages and the files it leaves. A test first sets up pages and videos on the
// loopback server. It then uses run() for a run over pipes, runOnTerminal() for one with live
// progress lines, or start() when it must send a signal midway. The runs of one test share home,
// settings and output folder, so what an earlier run left is still there unless the test removes
// it. The exit code is 0 when the items complete, 1 when one fails, 2 for wrong usage, and 128
// plus the number after a signal.
struct Result {
    // Stays -1 when the process did not end by itself, so it cannot be taken for one of the
    // program's own codes.
    int exitCode = -1;
    std::string out;
    // Plain text after run(), but after runOnTerminal() the raw terminal bytes, with carriage
    // returns and escape sequences.
    std::string err;
};

// Empty lines are dropped, so an exact match on the result says nothing about blank lines in the
// output. Carriage returns are kept.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    for (const QString& line : QString::fromStdString(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        result.push_back(line.toStdString());
    return result;
}

// The terminal's live lines: what is drawn after a clear of the row and not ended by a line break.
const QByteArray clearRow = "\r\x1b[K";
// Cuts the terminal's bytes at each clear of the row and keeps the pieces that were later
// overwritten. "A" and then "B" with a line break, each after a clear, gives only "A": the line
// break makes B a lasting line. Text before the first clear is left out, and so are empty pieces.
std::vector<QByteArray> liveLines(const std::string& terminal)
{
    const QByteArray screen = QByteArray::fromStdString(terminal);
    std::vector<QByteArray> live;
    for (qsizetype at = screen.indexOf(clearRow); at >= 0;) {
        // Moving past the sequence just found is what makes the loop advance; searching from at
        // would find the same one again.
        const qsizetype from = at + clearRow.size();
        at = screen.indexOf(clearRow, from);
        // A length of -1 takes everything to the end, for the piece after the last clear.
        const QByteArray piece = screen.mid(from, at < 0 ? -1 : at - from);
        if (!piece.isEmpty() && !piece.contains('\n'))
            live.push_back(piece);
    }
    return live;
}

// The bytes of a size as the program writes it: "878.9 KB", "2 MB", "225 Bytes".
double bytesOfSize(const QString& number, const QString& unit)
{
    // A unit other than MB or KB counts as single bytes. "878.9 KB" becomes 878.9 * 1024 =
    // 899,993.6, exact only to the one decimal that was printed.
    const double scale = unit == u"MB" ? 1024.0 * 1024.0 : unit == u"KB" ? 1024.0 : 1.0;
    return number.toDouble() * scale;
}

class TarvikGetTest : public ::testing::Test {
protected:
    QString home() const { return m_tmp.filePath(QStringLiteral("home")); }
    QString configHome() const { return m_tmp.filePath(QStringLiteral("config")); }
    // Not created here: the program has to make its download folder itself.
    QString out() const { return m_tmp.filePath(QStringLiteral("out")); }

    // The program runs in a home of its own, so that no real settings are read.
    void start(QProcess& process, const QStringList& arguments) const
    {
        QDir().mkpath(home());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
        // Has to come before start(), because a running process does not take over a changed
        // environment.
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(TARVIK_GET_PATH), arguments);
    }

    // Runs the program to its end with input as its whole standard input, and returns the exit
    // code and both outputs. A run that takes longer than 60 seconds fails the test.
    Result run(const QStringList& arguments, const QByteArray& input = {}) const
    {
        QProcess process;
        start(process, arguments);
        EXPECT_TRUE(process.waitForStarted());
        process.write(input);
        // Ends standard input once the written bytes are through. Without it a program reading its
        // batch from "-" would wait for more until the time limit.
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60000));
        return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString() };
    }

    // Serves the page and its video together, the video under /v/ and its name. Use page() instead
    // when the video's answer needs a script of its own.
    std::string videoPage(const std::string& name, const std::string& body)
    {
        return serveVideoPage(m_server, name, body);
    }
    // Serves only the page that points at videoTarget. The test has to set the route for the
    // target itself, with whatever status, speed or stall it is about.
    std::string page(const std::string& name, const std::string& videoTarget)
    {
        return servePutFilePage(m_server, name, videoTarget);
    }

    // Runs the program with standard error on a terminal of that many columns, standard
    // output into a file; the bytes that the terminal received.
    Result runOnTerminal(const QStringList& arguments, unsigned short columns) const
    {
        QDir().mkpath(home());
        // Everything the child needs is made before the fork: the server's thread may hold a lock.
        std::vector<std::string> texts { TARVIK_GET_PATH };
        for (const QString& argument : arguments)
            texts.push_back(argument.toStdString());
        // Arguments and environment share one vector; this count marks where the environment
        // entries begin.
        const std::size_t argumentCount = texts.size();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
        for (const QString& entry : env.toStringList())
            texts.push_back(entry.toStdString());
        std::vector<char*> argv, envp;
        // The pointers are taken only after the last push_back. A growing vector moves its
        // strings, and a short string keeps its characters inside the object, so earlier pointers
        // could dangle.
        for (std::size_t i = 0; i < texts.size(); ++i)
            (i < argumentCount ? argv : envp).push_back(texts[i].data());
        // execve finds the end of both arrays by a null pointer, not by a count.
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        const std::string tablePath = m_tmp.filePath(QStringLiteral("table.txt")).toStdString();
        // Close-on-exec applies to this descriptor only. The copy that dup2 makes in the child
        // does not inherit the flag, so standard output stays open in the program.
        const int table = ::open(tablePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        EXPECT_GE(table, 0);

        winsize size = {};
        size.ws_row = 24;
        // The width the program finds when it asks the terminal, and so the limit for its live
        // line.
        size.ws_col = columns;
        int terminal = -1;
        // The child starts with all three standard descriptors on the new terminal, and dup2 then
        // moves standard output to the file. Between fork and execve the child makes only system
        // calls, with no allocation, since another thread may have held a lock at the fork. Exit
        // code 127 means that the program could not be started.
        const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, &size);
        if (pid == 0) {
            ::dup2(table, STDOUT_FILENO);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(table);
        Result result;
        if (pid < 0) {
            // Recorded as a failure without leaving the function by macro, since it returns a
            // value; the exit code stays -1.
            ADD_FAILURE() << "forkpty failed";
            return result;
        }
        // The terminal reads end with an error once the program and its output are gone.
        char buffer[4096];
        pollfd wait = { terminal, POLLIN, 0 };
        // The limit is for silence, not for the whole run: each wait for new bytes may last up to
        // 60 seconds.
        while (::poll(&wait, 1, 60000) > 0) {
            const ssize_t count = ::read(terminal, buffer, sizeof buffer);
            if (count <= 0)
                break;
            result.err.append(buffer, static_cast<std::size_t>(count));
        }
        ::close(terminal);
        // Collecting the child also prevents a zombie process. A child ended by a signal has no
        // exit code and is reported as -1.
        int status = 0;
        ::waitpid(pid, &status, 0);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // The placeholder tells a table file that could not be read from one that is empty.
        result.out = readFile(tablePath).value_or("<missing>");
        return result;
    }

    static QString q(const std::string& text) { return QString::fromStdString(text); }

    QTemporaryDir m_tmp;
    LoopbackServer m_server;
};

TEST_F(TarvikGetTest, DownloadsEveryAddressAndPrintsTheTable)
{
    const std::string first = videoPage("first.flv", "first video");
    const std::string second = videoPage("second.flv", "second");
    // Two levels that do not exist yet, so the program has to create the whole path.
    const QString folder = out() + QStringLiteral("/new/videos");

    // The first address is given twice, yet the table below has two rows: a repeated address does
    // not become a third item.
    const Result r = run({ QStringLiteral("--dir"), folder, q(first), q(second), q(first) });

    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Each row holds number, status, file name, size and address, parted by tabs. "first video"
    // has 11 characters and "second" 6, which gives the sizes.
    EXPECT_THAT(lines(r.out),
        ElementsAre(
            "1\tComplete\tfirst.flv\t11 Bytes\t" + first, "2\tComplete\tsecond.flv\t6 Bytes\t" + second));
    EXPECT_EQ(readFile(folder + u"/first.flv"), "first video");
    EXPECT_EQ(readFile(folder + u"/second.flv"), "second");
}

TEST_F(TarvikGetTest, AnItemThatFailsMakesTheExitStatusOne)
{
    const std::string good = videoPage("good.flv", "good");
    const std::string empty = m_server.url("/www.putfile.com/empty");
    // A page that loads but has no video in it, in contrast to an address that belongs to no
    // service at all.
    m_server.route("GET", "/www.putfile.com/empty", ScriptedResponse::ok("no video"));

    const Result r = run({ QStringLiteral("--dir"), out(), q(good),
        QStringLiteral("http://www.example.org/watch"), q(empty) });

    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(lines(r.out),
        ElementsAre("1\tComplete\tgood.flv\t4 Bytes\t" + good,
            "2\tERROR\tUn supported link\t????\thttp://www.example.org/watch",
            "3\tERROR\tProcess failed.\t????\t" + empty));
    // The message is the failed item's reason.
    EXPECT_THAT(
        lines(r.err), Contains("tarvik-get: [3/3] Video may be inappropriate and can not be downloaded"));
}

TEST_F(TarvikGetTest, StandardErrorSaysWhyAnItemFailed)
{
    // The page itself is served and only the video is missing, so the failure comes at the second
    // stage, after the page was read.
    m_server.route("GET", "/v/gone.flv", ScriptedResponse::status("HTTP/1.1 404 Not Found", "gone"));
    const std::string gone = page("gone.flv", "/v/gone.flv");

    const Result r = run({ QStringLiteral("--dir"), out(), q(gone) });

    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(
        lines(r.err), Contains("tarvik-get: [1/1] The server says the video is not there (status 404)"));
}

TEST_F(TarvikGetTest, WithSeveralJobsAReasonNamesTheItemThatFailedNotTheOneStartedLast)
{
    ScriptedResponse late = ScriptedResponse::status("HTTP/1.1 404 Not Found", "gone");
    // The second item sends 600 KB at 200 KB a second and so lasts about 3 seconds. The first
    // fails after about 1.5, when the second has long started and is still running, so "the item
    // started last" would be the wrong name for the reason.
    late.delay = std::chrono::milliseconds(1500);
    m_server.route("*", "/v/late.flv", late);
    const std::string failing = page("late.flv", "/v/late.flv");
    ScriptedResponse slow = ScriptedResponse::ok(std::string(600 * 1024, 'v'), "video/x-flv");
    slow.bytesPerSecond = 200 * 1024;
    m_server.route("*", "/v/slow.flv", slow);
    const std::string lasting = page("slow.flv", "/v/slow.flv");

    const Result r = run({ QStringLiteral("--dir"), out(), QStringLiteral("--jobs"), QStringLiteral("2"),
        q(failing), q(lasting) });

    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(
        lines(r.err), Contains("tarvik-get: [1/2] The server says the video is not there (status 404)"))
        << r.err;
}

TEST_F(TarvikGetTest, AnItemsReasonFollowsTheStatusItFailedIn)
{
    // A name that cannot resolve fails the page at once, with no progress between.
    const std::string address = "http://video.invalid/www.putfile.com/v/1";

    // The top-level name .invalid is reserved and never resolves, so this needs no server and does
    // not depend on the network.
    const Result r = run({ QStringLiteral("--dir"), out(), q(address) });

    EXPECT_EQ(r.exitCode, 1);
    const std::vector<std::string> said = lines(r.err);
    // An assertion, because the lines are read by index below.
    ASSERT_EQ(said.size(), 3U) << r.err;
    EXPECT_EQ(said[0], "[1/1] Preparing " + address);
    EXPECT_THAT(said[1], StartsWith("tarvik-get: [1/1] The page could not be fetched"));
    // The reason stands before the ERROR line, so the whole story of the item takes three lines in
    // a fixed order.
    EXPECT_EQ(said[2], "[1/1] ERROR " + address);
}

TEST_F(TarvikGetTest, StandardErrorShowsEachChangeOfStatusOnce)
{
    const std::string address = videoPage("clip.flv", std::string(1 << 20, 'v'));

    const Result r = run({ QStringLiteral("--dir"), out(), q(address) });

    EXPECT_EQ(r.exitCode, 0);
    // An exact match, so any further progress line would fail it. On a pipe the program writes one
    // line per status and draws no bar. The body of 1 << 20 bytes is shown as 1 MB.
    EXPECT_THAT(lines(r.err),
        ElementsAre("[1/1] Preparing " + address, "[1/1] Start Downloading... clip.flv " + address,
            "[1/1] Downloading clip.flv (1 MB)", "[1/1] Complete clip.flv"));
}

TEST_F(TarvikGetTest, UsageErrors)
{
    // The empty list is a call without any address. For --connections and --jobs the values 0, 17
    // and 9 stand for numbers out of range and the words for text that is no number. The rates
    // cover no digits, a sign, a fraction, a unit of two letters and a value too large:
    // 99999999999G is about 1.07e20 bytes, beyond a 64-bit integer.
    const std::vector<QStringList> cases = {
        {},
        { QStringLiteral("--bogus"), QStringLiteral("http://www.putfile.com/a") },
        { QStringLiteral("--resolve") },
        { QStringLiteral("--resolve"), QStringLiteral("http://www.putfile.com/a"),
            QStringLiteral("http://www.putfile.com/b") },
        { QStringLiteral("--dir"), QStringLiteral(""), QStringLiteral("http://www.putfile.com/a") },
        { QStringLiteral("-a"), m_tmp.filePath(QStringLiteral("missing.txt")) },
        { QStringLiteral("--connections"), QStringLiteral("0"), QStringLiteral("http://www.putfile.com/a") },
        { QStringLiteral("--connections"), QStringLiteral("17"), QStringLiteral("http://www.putfile.com/a") },
        { QStringLiteral("--connections"), QStringLiteral("two"),
            QStringLiteral("http://www.putfile.com/a") },
        { QStringLiteral("--jobs"), QStringLiteral("0"), QStringLiteral("http://www.putfile.com/a") },
        { QStringLiteral("--jobs"), QStringLiteral("9"), QStringLiteral("http://www.putfile.com/a") },
        { QStringLiteral("--jobs"), QStringLiteral("many"), QStringLiteral("http://www.putfile.com/a") },
        { QStringLiteral("--limit-rate"), QStringLiteral("fast"),
            QStringLiteral("http://www.putfile.com/a") },
        { QStringLiteral("--limit-rate"), QStringLiteral("-5K"), QStringLiteral("http://www.putfile.com/a") },
        { QStringLiteral("--limit-rate"), QStringLiteral("1.5M"),
            QStringLiteral("http://www.putfile.com/a") },
        { QStringLiteral("--limit-rate"), QStringLiteral("K"), QStringLiteral("http://www.putfile.com/a") },
        { QStringLiteral("--limit-rate"), QStringLiteral("500KB"),
            QStringLiteral("http://www.putfile.com/a") },
        { QStringLiteral("--limit-rate"), QStringLiteral("99999999999G"),
            QStringLiteral("http://www.putfile.com/a") },
    };
    for (const QStringList& arguments : cases) {
        const Result r = run(arguments);
        EXPECT_EQ(r.exitCode, 2) << arguments.join(u' ').toStdString();
        // Nothing on standard output, so a script reading the table never mistakes a usage message
        // for a row.
        EXPECT_EQ(r.out, "");
        EXPECT_THAT(r.err, StartsWith("tarvik-get: "));
    }
}

TEST_F(TarvikGetTest, LimitRateHoldsTheRunToItsRate)
{
    const std::string video(512 * 1024, 'v');
    // The video is 512 KB, so 256K a second takes about 2 seconds and 1m about half a second. The
    // least times lie a little below that, and the most leave room for starting the process.
    const std::string address = videoPage("clip.flv", video);
    // The rate as curl reads it: K is 1024 bytes, either case; 0 is no limit.
    struct Case {
        const char* rate;
        // The bound that shows the limit at work; the upper bound only catches a run held back far
        // too much.
        double leastSeconds;
        double mostSeconds;
    } cases[] = {
        { "256K", 1.8, 5.0 },
        { "262144", 1.8, 5.0 },
        { "1m", 0.45, 3.0 },
        // Unlimited: well under the 256K rows' least, whatever the machine's load adds.
        { "0", 0.0, 1.7 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        // The clock covers the whole run, with process start and page fetch as well as the
        // transfer.
        const auto start = std::chrono::steady_clock::now();
        // All the rounds download the same name into one folder; --replace makes clip.flv the file
        // of the round being measured.
        const Result r = run({ QStringLiteral("--dir"), out(), QStringLiteral("--replace"),
            QStringLiteral("--limit-rate"), QString::fromLatin1(c.rate), q(address) });
        const double seconds
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_GE(seconds, c.leastSeconds);
        EXPECT_LT(seconds, c.mostSeconds);
        QFile file(QDir(out()).filePath(QStringLiteral("clip.flv")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Compared in full, since a slowed transfer must still deliver every byte.
        EXPECT_EQ(file.readAll().toStdString(), video);
    }
}

TEST_F(TarvikGetTest, HelpAndVersion)
{
    const Result help = run({ QStringLiteral("--help") });
    EXPECT_EQ(help.exitCode, 0);
    // Only the beginning and one option are fixed, so the rest of the help text can change without
    // touching this test.
    EXPECT_THAT(help.out, StartsWith("Usage: tarvik-get [options] ADDRESS...\n"));
    EXPECT_THAT(help.out, HasSubstr("--batch-file"));

    const Result version = run({ QStringLiteral("--version") });
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_THAT(version.out, StartsWith("tarvik-get "));
}

TEST_F(TarvikGetTest, ResolvePrintsTheVideoAddressOrTheReason)
{
    const std::string good = page("good", "/v/good.flv");
    m_server.route("GET", "/www.putfile.com/empty", ScriptedResponse::ok("no video"));
    struct Case {
        std::string address;
        std::string printed;
        int exitCode;
    };
    // With --resolve the output is the video's address or a number for the reason: -1 for an
    // address of no service, -2 for a page that cannot be reached, 0 for a page without a video.
    // Port 1 on the loopback address normally has no listener, so the connection is refused at
    // once.
    const Case cases[] = {
        { good, m_server.url("/v/good.flv"), 0 },
        { "http://www.example.org/watch", "-1", 1 },
        { "http://127.0.0.1:1/www.putfile.com/unreachable", "-2", 1 },
        { m_server.url("/www.putfile.com/empty"), "0", 1 },
    };
    for (const Case& c : cases) {
        const Result r = run({ QStringLiteral("--resolve"), q(c.address) });
        // The whole output is compared, so nothing but the address or the number may be printed,
        // which suits use in a script.
        EXPECT_EQ(r.out, c.printed + "\n") << c.address;
        EXPECT_EQ(r.exitCode, c.exitCode) << c.address;
    }
}

TEST_F(TarvikGetTest, BatchFilesAddTheirAddressesAfterTheCommandLine)
{
    const std::string a = videoPage("a.flv", "a");
    const std::string b = videoPage("b.flv", "b");
    const std::string c = videoPage("c.flv", "c");
    const QString list = m_tmp.filePath(QStringLiteral("list.txt"));
    // The list holds a comment, an empty line, an address with spaces around it and a Windows line
    // end, an address commented out, and a last line without a line break. Two addresses remain, b
    // and c.
    ASSERT_TRUE(writeFile(list,
        QByteArray(QByteArray("# my videos\n\n   ") + b.c_str() + "  \r\n#" + a.c_str() + "\n" + c.c_str())));

    // The address given directly becomes item 1 although -a comes into play in the same call; the
    // file's addresses follow in their own order.
    const Result fromFile = run({ QStringLiteral("--dir"), out(), q(a), QStringLiteral("-a"), list });
    EXPECT_EQ(fromFile.exitCode, 0) << fromFile.err;
    EXPECT_THAT(lines(fromFile.out),
        ElementsAre(StartsWith("1\tComplete\ta.flv"), StartsWith("2\tComplete\tb.flv"),
            StartsWith("3\tComplete\tc.flv")));

    // "-" takes the list from standard input, which run() fills and then closes. The files of the
    // first run are still in the folder, and the rows are expected under the plain names all the
    // same.
    const Result fromInput
        = run({ QStringLiteral("--dir"), out(), QStringLiteral("--batch-file"), QStringLiteral("-") },
            QByteArray(c.c_str()) + "\n" + a.c_str());
    EXPECT_THAT(lines(fromInput.out),
        ElementsAre(StartsWith("1\tComplete\tc.flv"), StartsWith("2\tComplete\ta.flv")));
}

TEST_F(TarvikGetTest, TheFolderComesFromTheSettings)
{
    const std::string address = videoPage("clip.flv", "clip");
    // A space in the folder's name checks that the value is read to the end of its line.
    const QString chosen = m_tmp.filePath(QStringLiteral("chosen folder"));
    ASSERT_TRUE(writeFile(QString(configHome() + u"/Quillon Tarvik/Settings.conf"),
        QByteArray("[General]\nDownload%20Dir=" + chosen.toUtf8() + "\nURL%20Mon=False\n")));

    EXPECT_EQ(run({ q(address) }).exitCode, 0);
    EXPECT_EQ(readFile(chosen + u"/clip.flv"), "clip");

    // Missing, or stored empty (which would mean the root of the file system): the default.
    for (const QByteArray& settings : { QByteArray(), QByteArray("[General]\nDownload%20Dir=\n") }) {
        // The settings and the earlier download both go, so each round starts from its own
        // settings and the file found afterwards is its own.
        QFile::remove(configHome() + u"/Quillon Tarvik/Settings.conf");
        QFile::remove(home() + u"/Downloaded Videos/clip.flv");
        if (!settings.isEmpty()) {
            ASSERT_TRUE(writeFile(configHome() + u"/Quillon Tarvik/Settings.conf", settings));
        }
        // No --dir here: that option would hide where the default folder comes from.
        EXPECT_EQ(run({ q(address) }).exitCode, 0) << settings.toStdString();
        EXPECT_EQ(readFile(home() + u"/Downloaded Videos/clip.flv"), "clip") << settings.toStdString();
    }
}

// A folder that cannot be made is said before the run, whose item then fails.
TEST_F(TarvikGetTest, AFolderThatCannotBeMadeIsSaid)
{
    const std::string address = videoPage("clip.flv", "clip");
    // A regular file stands where a parent folder would be needed. Unlike missing permissions,
    // this stops root as well, so the test gives the same result for any user.
    const QString file = m_tmp.filePath(QStringLiteral("a file"));
    ASSERT_TRUE(writeFile(file, QByteArray("not a folder")));
    const QString folder = file + QStringLiteral("/videos");

    const Result r = run({ QStringLiteral("--dir"), folder, q(address) });

    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr("tarvik-get: cannot create the folder " + folder.toStdString() + "\n"));
}

TEST_F(TarvikGetTest, AServerThatRefusesHeadButServesTheFileGivesAWholeFile)
{
    // 100,000 bytes / 1024 = 97.66, which the table rounds to 97.7 KB.
    const std::string body = videoBytes(100'000);
    m_server.route("GET", "/v/clip.flv",
        ScriptedResponse::status("HTTP/1.1 200 OK", body,
            { "Content-Type: video/x-flv", "Content-Disposition: attachment; filename=\"served.flv\"" }));
    for (const char* refusal : { "HTTP/1.1 405 Method Not Allowed", "HTTP/1.1 403 Forbidden" }) {
        SCOPED_TRACE(refusal);
        // The refusal carries 5 bytes of text of its own. Neither they nor their length may end up
        // as the video's, which the size in the table and the comparison of the file check.
        m_server.route("HEAD", "/v/clip.flv", ScriptedResponse::status(refusal, "nope!"));
        const std::string address = page("clip", "/v/clip.flv");
        // Removed so that the second refusal has to produce the file anew.
        QFile::remove(out() + u"/clip.flv");

        const Result r = run({ QStringLiteral("--dir"), out(), q(address) });

        EXPECT_EQ(r.exitCode, 0) << r.err;
        // This site's videos are named by their address.
        EXPECT_THAT(lines(r.out), ElementsAre(StartsWith("1\tComplete\tclip.flv\t97.7 KB\t")));
        EXPECT_TRUE(readFile(out() + u"/clip.flv") == body);
    }
}

TEST_F(TarvikGetTest, TheProxyComesFromTheOptionElseTheSettings)
{
    TinyProxy proxy;
    ASSERT_TRUE(proxy.isRunning()) << proxy.problem();
    const std::string address = videoPage("clip.flv", "clip");
    const QString settings = configHome() + u"/Quillon Tarvik/Settings.conf";
    struct Case {
        const char* name;
        QByteArray setting;
        // Without a value the option is not passed at all; an empty string passes --proxy with an
        // empty argument. The last two rows rely on this difference.
        std::optional<std::string> option;
        bool throughProxy;
    } cases[] = {
        { "no setting: direct", {}, std::nullopt, false },
        { "the setting", "Proxy=" + QByteArray::fromStdString(proxy.address()), std::nullopt, true },
        { "the option", {}, proxy.address(), true },
        { "an empty option over the setting", "Proxy=" + QByteArray::fromStdString(proxy.address()), "",
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row begins without settings or file, so neither a proxy nor a download is carried
        // over from the row before.
        QFile::remove(settings);
        QFile::remove(out() + u"/clip.flv");
        if (!c.setting.isEmpty()) {
            ASSERT_TRUE(writeFile(settings, QByteArray("[General]\n" + c.setting + "\n")));
        }
        QStringList arguments { QStringLiteral("--dir"), out(), q(address) };
        // Tests whether there is a value, not whether the text is empty, so the empty option still
        // reaches the program.
        if (c.option)
            arguments << QStringLiteral("--proxy") << q(*c.option);
        // The proxy's record grows over all rows; the count taken before the run marks where this
        // run's requests begin.
        const std::size_t before = proxy.requests().size();

        const Result r = run(arguments);

        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(readFile(out() + u"/clip.flv"), "clip");
        const auto requests = proxy.requests();
        const std::vector<std::string> asked(
            requests.begin() + static_cast<std::ptrdiff_t>(before), requests.end());
        // Through a proxy the request line holds the complete address. Page and video are each
        // asked for with HEAD first and GET after it, four requests in all.
        if (c.throughProxy)
            // The first transfer asks about its page first.
            EXPECT_THAT(asked,
                ElementsAre("HEAD " + address + " HTTP/1.1", "GET " + address + " HTTP/1.1",
                    "HEAD " + m_server.url("/v/clip.flv") + " HTTP/1.1",
                    "GET " + m_server.url("/v/clip.flv") + " HTTP/1.1"));
        else
            EXPECT_THAT(asked, ::testing::IsEmpty());
    }

    const Result wrong
        = run({ QStringLiteral("--proxy"), QStringLiteral("ftp://proxy.example"), q(address) });
    // A scheme that is not accepted counts as wrong usage, found before any download.
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_THAT(wrong.err, HasSubstr("--proxy needs"));
}

TEST_F(TarvikGetTest, Sha256AddsEachCompleteFilesDigestAsALastColumn)
{
    const std::string body = videoBytes(300'000);
    const std::string good = videoPage("good.flv", body);
    m_server.route("GET", "/v/gone.flv", ScriptedResponse::status("HTTP/1.1 404 Not Found", "gone"));
    const std::string gone = page("gone.flv", "/v/gone.flv");
    // Worked out from the served bytes, not from the saved file, so it also shows that the file
    // arrived unchanged.
    const std::string digest
        = QCryptographicHash::hash(QByteArray::fromStdString(body), QCryptographicHash::Sha256)
              .toHex()
              .toStdString();

    // One item completes and one fails, to show the added column in both kinds of row.
    const Result r = run({ QStringLiteral("--dir"), out(), QStringLiteral("--sha256"), q(good), q(gone) });

    EXPECT_EQ(r.exitCode, 1);
    const auto table = lines(r.out);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_THAT(table[0], StartsWith("1\tComplete\tgood.flv\t"));
    EXPECT_THAT(table[0], ::testing::EndsWith("\t" + good + "\t" + digest));
    EXPECT_THAT(table[1], StartsWith("2\tERROR\t"));
    // The failed row still ends with a tab, so each row has the same number of columns for a
    // program that splits them.
    EXPECT_THAT(table[1], ::testing::EndsWith(gone + "\t")) << "an empty last column";
    // Without the option the table has its five columns.
    const Result plain = run({ QStringLiteral("--dir"), out(), q(good) });
    EXPECT_THAT(lines(plain.out), ElementsAre(::testing::EndsWith("\t" + good)));
}

TEST_F(TarvikGetTest, ConnectionsToOneFileComeFromTheOptionElseTheSettings)
{
    // A server that sends each connection 1 MB a second and serves ranges: one connection
    // would take 3.6 s, so more join unless one is asked for.
    const std::string body = videoBytes(3'600'000);
    ScriptedResponse video;
    video.head = "HTTP/1.1 200 OK\r\nContent-Type: video/x-flv\r\nAccept-Ranges: bytes\r\nETag: "
                 "\"c1\"\r\nContent-Length: "
        + std::to_string(body.size()) + "\r\n\r\n";
    video.body = body;
    // The server has to honour ranges, or further connections could not each fetch a part of the
    // file.
    video.servesRanges = true;
    video.bytesPerSecond = 1'000'000;
    m_server.route("GET", "/v/clip.flv", video);
    const std::string address = page("clip", "/v/clip.flv");
    // Counts the GET requests with a Range header since the server started, not per run. The count
    // is checked to be 0 after the first run, so anything above 0 later belongs to the second.
    const auto rangesAsked = [&] {
        std::size_t count = 0;
        for (const RecordedRequest& request : m_server.requests())
            count += request.method == "GET" && !request.header("Range").empty() ? 1 : 0;
        return count;
    };
    // This setting stays in force for both runs; the second differs only by the option.
    ASSERT_TRUE(writeFile(
        configHome() + QStringLiteral("/Quillon Tarvik/Settings.conf"), "[General]\nConnections=1\n"));

    const Result one = run({ QStringLiteral("--dir"), out(), q(address) });
    EXPECT_EQ(one.exitCode, 0) << one.err;
    EXPECT_EQ(readFile(out() + QStringLiteral("/clip.flv")), body);
    EXPECT_EQ(rangesAsked(), 0u) << "the setting says one";

    const Result more = run(
        { QStringLiteral("--dir"), out(), QStringLiteral("--connections"), QStringLiteral("4"), q(address) });
    EXPECT_EQ(more.exitCode, 0) << more.err;
    // Pieces from several connections have to be put together in the right places, which only a
    // full comparison shows.
    EXPECT_EQ(readFile(out() + QStringLiteral("/clip.flv")), body);
    EXPECT_GT(rangesAsked(), 0u) << "the option outweighs the setting";
}

TEST_F(TarvikGetTest, TheTableKeepsItsColumnsWhateverTheTextsHold)
{
    const Result r = run({ QStringLiteral("--dir"), out(), QStringLiteral("http://www.example.org/a\tb") });

    // The tab inside the address is printed as a space. Left as it is, it would split the last
    // column in two.
    EXPECT_THAT(lines(r.out), ElementsAre("1\tERROR\tUn supported link\t????\thttp://www.example.org/a b"));
}

TEST_F(TarvikGetTest, OnATerminalTheBarKeepsToOneRowAndServerTextsStayText)
{
    // A name of the server's with an escape sequence that would clear the screen, too long for the row.
    const std::string name = "\x1b[2J" + std::string(60, 'n') + ".flv";
    m_server.route("GET", "/v/clip",
        ScriptedResponse::status("HTTP/1.1 200 OK", std::string(100000, 'v'),
            { "Content-Type: video/x-flv", "Content-Disposition: attachment; filename=" + name }));
    // The service's name is part of the path on the loopback server. For this service the file is
    // named after the server's Content-Disposition header, which is how the hostile name gets in.
    const std::string address = m_server.url("/www.blip.tv/clip");
    m_server.route("GET", "/www.blip.tv/clip",
        ScriptedResponse::ok("<input readonly=\"readonly\" type=\"text\" class=\"permalink_input\" value=\""
            + m_server.url("/v/clip") + "\">"));
    // Narrower than the 60 letters of the name, so the bar has to shorten it.
    constexpr unsigned short Columns = 40;

    const Result r = runOnTerminal({ QStringLiteral("--dir"), out(), q(address) }, Columns);

    // substr(1) drops only the escape byte; the rest, "[2J", is harmless text and stays in the
    // name.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The escape is left out of the file's name, and of everything shown.
    EXPECT_TRUE(QFile::exists(out() + u'/' + q(name.substr(1))));
    const std::vector<QByteArray> bars = liveLines(r.err);
    // Strictly less than the width: a line that filled the row could wrap, and clearing one row
    // would then leave a remainder on the screen.
    for (const QByteArray& bar : bars)
        EXPECT_LT(bar.size(), Columns) << bar.toStdString();
    // Without this the loop above would pass with no bar drawn at all.
    EXPECT_FALSE(bars.empty()) << r.err;
    // The program's own clears are taken out first, so an escape byte that is left must have come
    // from the server's text.
    EXPECT_FALSE(QByteArray::fromStdString(r.err).replace(clearRow, "").contains('\x1b')) << r.err;
    EXPECT_THAT(r.out, StartsWith("1\tComplete\t[2J" + std::string(60, 'n') + ".flv\t"));
}

// With several items at once the live line tells the whole run, in the window's status line's
// words; each item's own lines stay as they are.
TEST_F(TarvikGetTest, OnATerminalSeveralJobsShowOneLineOfTheWholeRun)
{
    const int count = 3;
    // At 300,000 bytes a second each video of 450,000 bytes takes 1.5 seconds, long enough for the
    // three to overlap and for the line to be drawn while they do.
    const std::size_t rate = 300'000;
    std::vector<std::string> pages;
    for (int i = 1; i <= count; ++i) {
        const std::string name = "clip" + std::to_string(i) + ".flv";
        ScriptedResponse video = ScriptedResponse::ok(videoBytes(450'000), "video/x-flv");
        video.bytesPerSecond = rate;
        m_server.route("GET", "/v/" + name, video);
        pages.push_back(page(name, "/v/" + name));
    }
    constexpr unsigned short Columns = 60;

    const Result r
        = runOnTerminal({ QStringLiteral("--jobs"), QString::number(count), QStringLiteral("--dir"), out(),
                            q(pages[0]), q(pages[1]), q(pages[2]) },
            Columns);

    EXPECT_EQ(r.exitCode, 0) << r.err;
    // "3 downloading · 878.9 KB/s · 0:01 left", or while only one of them transfers
    // "Item 3 of 3 · 0 Bytes/s", as the window's status line says it.
    const QRegularExpression runLine(QStringLiteral(
        "^(?:(\\d) downloading|Item \\d of 3) \u00b7 ([\\d.]+) (Bytes|KB|MB)/s( \u00b7 \\d+:\\d\\d left)?$"));
    int most = 0;
    double fastest = 0;
    std::vector<std::string> others;
    for (const QByteArray& piece : liveLines(r.err)) {
        const QString line = QString::fromUtf8(piece);
        // Measured after decoding: the middle dot takes two bytes in UTF-8 but one column on the
        // screen.
        EXPECT_LT(line.size(), Columns) << piece.toStdString();
        const QRegularExpressionMatch match = runLine.match(line);
        if (!match.hasMatch()) {
            // Gathered, not failed at once, so the message shows every live line that does not
            // belong to the whole run.
            others.push_back(piece.toStdString());
            continue;
        }
        most = std::max(most, match.captured(1).toInt());
        fastest = std::max(fastest, bytesOfSize(match.captured(2), match.captured(3)));
    }
    EXPECT_THAT(others, ::testing::IsEmpty()) << "only the run's line is live";
    // Two are enough to prove the count of several; all three need not be seen in one drawing.
    EXPECT_GE(most, 2) << r.err;
    // The items' speeds together, beyond what any one of them comes at.
    EXPECT_GT(fastest, 1.5 * double(rate)) << r.err;
    // Each item's lines as with one at a time: what stays on each row of the terminal.
    std::vector<std::string> said;
    // Rebuilds what stays visible: of each row only the text after its last clear counts. The
    // carriage returns go too, as the terminal puts one before each line break.
    for (const QByteArray& row : QByteArray::fromStdString(r.err).split('\n')) {
        const qsizetype lastClear = row.lastIndexOf(clearRow);
        said.push_back(
            row.mid(lastClear < 0 ? 0 : lastClear + clearRow.size()).replace("\r", "").toStdString());
    }
    for (int i = 1; i <= count; ++i) {
        // arg() fills both places of %1 with the item's number. The size is 450,000 / 1024 =
        // 439.45, shown as 439.5 KB.
        EXPECT_THAT(
            said, Contains(QStringLiteral("[%1/3] Downloading clip%1.flv (439.5 KB)").arg(i).toStdString()))
            << r.err;
        EXPECT_THAT(said, Contains(QStringLiteral("[%1/3] Complete clip%1.flv").arg(i).toStdString()))
            << r.err;
    }
}

// A stream's pieces come beside the transfer of its playlist: its bar counts them, not the
// playlist's bytes.
TEST_F(TarvikGetTest, OnATerminalAStreamsBarCountsItsPieces)
{
    const QString made = m_tmp.filePath(QStringLiteral("made"));
    ASSERT_TRUE(madestreams::make(made,
        QString::fromLatin1("-f hls -hls_time 1 -hls_playlist_type vod index.m3u8").split(QLatin1Char(' ')),
        4));
    // The size of the pieces as made on disk is the measure for the totals that the bar shows.
    const double pieces = double(madestreams::bytesOf(made, { QStringLiteral(".ts") }));
    // Slowed down so that the bar is drawn several times before the stream is complete.
    madestreams::serve(m_server, made, "/s", 24 * 1024);

    const Result r = runOnTerminal(
        { QStringLiteral("--any-site"), QStringLiteral("--dir"), out(), q(m_server.url("/s/index.m3u8")) },
        100);

    EXPECT_EQ(r.exitCode, 0) << r.err;
    // "[1/1] index.m3u8 [=====     ] 23% 36 KB of 156.4 KB 48.2 KB/s 0:02 left"
    const QRegularExpression bar(QStringLiteral(" of ([\\d.]+) (Bytes|KB|MB) ([\\d.]+) (Bytes|KB|MB)/s"));
    int bars = 0;
    double fastest = 0;
    for (const QByteArray& piece : liveLines(r.err)) {
        const QRegularExpressionMatch match = bar.match(QString::fromUtf8(piece));
        if (!match.hasMatch())
            continue;
        ++bars;
        const double total = bytesOfSize(match.captured(1), match.captured(2));
        // Half to twice the real size leaves room for a total that is not exact, while the far
        // smaller playlist falls well below it.
        EXPECT_GT(total, 0.5 * pieces) << piece.toStdString();
        EXPECT_LT(total, 2 * pieces) << piece.toStdString();
        fastest = std::max(fastest, bytesOfSize(match.captured(3), match.captured(4)));
    }
    // Guards the loop: with no bar matched, none of its checks would have run.
    EXPECT_GT(bars, 0) << r.err;
    EXPECT_GT(fastest, 0) << r.err;
    // The line at the first figure names the pieces' size too.
    const QRegularExpression downloading(
        QStringLiteral("\\[1/1\\] Downloading index.m3u8 \\(([\\d.]+) (Bytes|KB|MB)\\)"));
    const QRegularExpressionMatch named = downloading.match(QString::fromStdString(r.err));
    ASSERT_TRUE(named.hasMatch()) << r.err;
    EXPECT_GT(bytesOfSize(named.captured(1), named.captured(2)), 0.5 * pieces) << r.err;
}

struct SignalCase {
    int signalNumber;
    // 128 plus the signal's number, as shells report it: SIGINT is 2 and gives 130, SIGTERM is 15
    // and gives 143.
    int exitCode;
};

// GoogleTest finds this function by the type's namespace, so it has to stay beside SignalCase.
// Without it a failure would show the row as raw bytes.
void PrintTo(const SignalCase& c, std::ostream* os)
{
    *os << "signal " << c.signalNumber;
}

// Adds only the parameter to the common fixture, whose server, folders and start() are used as
// they are.
class TarvikGetSignalTest : public TarvikGetTest, public ::testing::WithParamInterface<SignalCase> { };

TEST_P(TarvikGetSignalTest, ASignalCancelsTheRunAndStillPrintsTheTable)
{
    ScriptedResponse slow = ScriptedResponse::ok(std::string(100000, 's'), "video/x-flv");
    // The answer stops after 8192 of 100,000 bytes for 30 seconds, so the item is surely under
    // way, and not finished, when the signal comes.
    slow.stallAfterBodyBytes = 8192;
    slow.stallFor = 30s;
    m_server.route("GET", "/v/slow.flv", slow);
    // HEAD answers without the stall, with the full length, which the cancelled row still shows as
    // 97.7 KB.
    m_server.route("HEAD", "/v/slow.flv", ScriptedResponse::ok(std::string(100000, 's'), "video/x-flv"));
    const std::string slowPage = page("slow", "/v/slow.flv");
    const std::string next = videoPage("next.flv", "next");

    QProcess process;
    start(process, { QStringLiteral("--dir"), out(), q(slowPage), q(next) });
    ASSERT_TRUE(process.waitForStarted());
    // A failed ASSERT leaves the test early; this guard then ends the program so that it does not
    // run on. It is declared after the process and so runs before the process object is destroyed.
    const auto stop = qScopeGuard([&] {
        process.kill();
        process.waitForFinished();
    });
    // waitForReadyRead() reports data on the current read channel only, and the status lines come
    // on standard error.
    process.setReadChannel(QProcess::StandardError);
    QByteArray err;
    // Waits for the text, not for a fixed time. The loop also ends when nothing new comes for 20
    // seconds or the program ends, which the assertion after it catches.
    while (!err.contains("[1/2] Downloading") && process.waitForReadyRead(20000))
        err += process.readAllStandardError();
    ASSERT_TRUE(err.contains("[1/2] Downloading")) << err.toStdString();

    ::kill(static_cast<pid_t>(process.processId()), GetParam().signalNumber);

    // 20 seconds is less than the 30 of the stall, so a program that ignored the signal and sat
    // the stall out would fail here.
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), GetParam().exitCode);
    // The table is complete even so: the item under way is Cancelled, and the one that never began
    // keeps its waiting texts.
    EXPECT_THAT(lines(process.readAllStandardOutput().toStdString()),
        ElementsAre("1\tCancelled\tslow.flv\t97.7 KB\t" + slowPage,
            "2\tWaiting\tWaiting (Auto Detect)\t????\t" + next));
}

// Several items at once: each in its own transfer, begun in the list's order, and one
// server asked by no more of them together than the connections allowed.
TEST_F(TarvikGetTest, SeveralJobsRunTogetherInTheListsOrderWithinTheServersConnections)
{
    const int count = 5;
    std::vector<std::string> pages;
    std::vector<std::string> bodies;
    for (int i = 1; i <= count; ++i) {
        const std::string name = "clip" + std::to_string(i) + ".flv";
        // Each body has a length of its own, 150,001 to 150,005 bytes, so files swapped between
        // items would be noticed.
        bodies.push_back(videoBytes(150'000 + std::size_t(i)));
        ScriptedResponse video = ScriptedResponse::ok(bodies.back(), "video/x-flv");
        // Each takes half a second: long enough for the others to come in meanwhile.
        video.bytesPerSecond = 300'000;
        m_server.route("GET", "/v/" + name, video);
        pages.push_back(page(name, "/v/" + name));
    }
    // Three jobs but two connections: the lower limit has to hold for the server even though more
    // items could run.
    QStringList arguments { QStringLiteral("--jobs"), QStringLiteral("3"), QStringLiteral("--connections"),
        QStringLiteral("2"), QStringLiteral("--dir"), out() };
    for (const std::string& address : pages)
        arguments << q(address);

    const Result r = run(arguments);

    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (int i = 1; i <= count; ++i)
        EXPECT_EQ(
            readFile(out().toStdString() + "/clip" + std::to_string(i) + ".flv"), bodies[std::size_t(i - 1)])
            << i;
    // The server's own count of connections busy at one moment, taken over the whole run.
    EXPECT_LE(m_server.peakBusyConnections(), 2);
    // Some video was asked for while another one came in: they ran together.
    const auto requests = m_server.requests();
    bool together = false;
    // Looks for two GETs of videos that overlapped. receivedWhenAnswered is compared with b's
    // place in the record: if it is 8 for request a, the requests 0 to 7 had come in by the time a
    // was answered, so b = 7 arrived while a was still being sent.
    for (std::size_t a = 0; a < requests.size(); ++a) {
        for (std::size_t b = a + 1; b < requests.size(); ++b) {
            together = together
                || (requests[a].target.rfind("/v/", 0) == 0 && requests[b].target.rfind("/v/", 0) == 0
                    && requests[a].method == "GET" && requests[b].method == "GET"
                    && b < requests[a].receivedWhenAnswered);
        }
    }
    EXPECT_TRUE(together);
    // Items begin in the list's order: the first three at once, each later one only when an
    // earlier one has ended, so after the item three places before it.
    for (int i = 1; i + 3 <= count; ++i)
        EXPECT_LT(firstGetIndex(m_server, "/www.putfile.com/clip" + std::to_string(i) + ".flv"),
            firstGetIndex(m_server, "/www.putfile.com/clip" + std::to_string(i + 3) + ".flv"))
            << i;
    std::vector<std::string> table = lines(r.out);
    // Checked first, because the rows are then read by index.
    ASSERT_EQ(table.size(), std::size_t(count));
    for (int i = 0; i < count; ++i)
        EXPECT_THAT(table[std::size_t(i)], StartsWith(std::to_string(i + 1) + "\tComplete\tclip")) << i;
}

// Two items whose servers give their files one name never write into one file, whether
// they come at once or one after the other.
TEST_F(TarvikGetTest, ItemsOfOneFileNameEachKeepTheirOwnFileAtOnceAndInTurn)
{
    for (const char* jobs : { "1", "2" }) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        // The second round starts with an empty folder; files of the first would change which
        // names are free.
        QDir(out()).removeRecursively();
        const std::string one = videoBytes(120'000);
        // As long as the first body but with other bytes, so only the contents can tell the two
        // files apart.
        const std::string two(120'000, 'z');
        for (const auto& [target, body] :
            { std::pair { "/v/a/clip.flv", one }, std::pair { "/v/b/clip.flv", two } }) {
            ScriptedResponse video = ScriptedResponse::ok(body, "video/x-flv");
            video.bytesPerSecond = 400'000;
            m_server.route("GET", target, video);
        }
        // The round's number is part of the page's name, so the two rounds ask for different
        // addresses.
        const std::string first = page(std::string("one") + jobs, "/v/a/clip.flv");
        const std::string second = page(std::string("two") + jobs, "/v/b/clip.flv");

        const Result r = run({ QStringLiteral("--jobs"), QString::fromLatin1(jobs), QStringLiteral("--dir"),
            out(), q(first), q(second) });

        EXPECT_EQ(r.exitCode, 0) << r.err;
        // At once, either may name its file first; the other is numbered.
        const std::vector<std::string> table = lines(r.out);
        ASSERT_EQ(table.size(), 2u);
        // The third column of each row, at index 2, is the file's name, so names[0] is the first
        // item's file whichever name it got.
        const std::vector<std::string> names { QString::fromStdString(table[0]).split(u'\t')[2].toStdString(),
            QString::fromStdString(table[1]).split(u'\t')[2].toStdString() };
        EXPECT_THAT(names, ::testing::UnorderedElementsAre("clip.flv", "clip (2).flv"));
        // One after the other, the first item finds the plain name free and has to get it.
        if (std::string(jobs) == "1") {
            EXPECT_EQ(names[0], "clip.flv");
        }
        // The body is matched to the item, not to the name, which holds whichever of the two was
        // numbered.
        EXPECT_TRUE(readFile(out().toStdString() + "/" + names[0]) == one);
        EXPECT_TRUE(readFile(out().toStdString() + "/" + names[1]) == two);
    }
}

// A stream of many pieces and a plain video, or two streams, of one name under way together:
// each becomes a whole file of its own, as two plain videos do.
TEST_F(TarvikGetTest, StreamsUnderWayTogetherWithItemsOfTheirNameEachKeepTheirOwnFile)
{
    enum class Kind { Stream, File };
    struct Case {
        const char* name;
        Kind first;
        Kind second;
    };
    // Runs on over all three cases, two items each, so the prefixes go from /1 to /6 and no
    // address is served twice.
    int served = 0;
    for (const Case& c : { Case { "two streams", Kind::Stream, Kind::Stream },
             Case { "a stream, then a video", Kind::Stream, Kind::File },
             Case { "a video, then a stream", Kind::File, Kind::Stream } }) {
        SCOPED_TRACE(c.name);
        QDir(out()).removeRecursively();
        // The home goes as well, since the trash looked at below lies in it. run() creates it
        // again.
        QDir(home()).removeRecursively();
        // What each item's file must hold: the video's bytes, or the stream's length in seconds.
        struct Expected {
            std::string address;
            Kind kind;
            // Filled for a plain video only. A stream is put together into a new file whose bytes
            // are not known beforehand, so it is judged by its length instead.
            std::string bytes;
            double seconds = 0;
        };
        std::vector<Expected> expected;
        for (const Kind kind : { c.first, c.second }) {
            const std::string prefix = "/" + std::to_string(++served);
            const QString made = m_tmp.filePath(QString::fromStdString("made" + prefix));
            QDir(made).removeRecursively();
            QDir().mkpath(made);
            if (kind == Kind::Stream) {
                // Told apart by their lengths; slow enough to be under way together.
                const double seconds = 2.0 + double(expected.size());
                ASSERT_TRUE(madestreams::make(made,
                    QString::fromLatin1("-f hls -hls_time 1 -hls_playlist_type vod index.m3u8")
                        .split(QLatin1Char(' ')),
                    seconds));
                madestreams::serve(m_server, made, prefix, 96 * 1024);
                expected.push_back({ m_server.url(prefix + "/index.m3u8"), kind, {}, seconds });
            } else {
                ServedFile video;
                // Named index.mp4 because a stream from index.m3u8 is saved under that name too,
                // which brings about the clash.
                video.body = ffmpegmedia::make(made, QStringLiteral("index.mp4"));
                ASSERT_FALSE(video.body.empty());
                video.bytesPerSecond = 96 * 1024;
                m_server.serveFile(prefix + "/index.mp4", video);
                expected.push_back({ m_server.url(prefix + "/index.mp4"), kind, video.body });
            }
        }

        // The addresses belong to no service, so --any-site is needed for them to be taken.
        const Result r = run({ QStringLiteral("--jobs"), QStringLiteral("2"), QStringLiteral("--any-site"),
            QStringLiteral("--dir"), out(), q(expected[0].address), q(expected[1].address) });

        EXPECT_EQ(r.exitCode, 0) << r.err;
        const std::vector<std::string> table = lines(r.out);
        ASSERT_EQ(table.size(), 2u) << r.out;
        std::vector<std::string> names;
        for (std::size_t i = 0; i < 2; ++i) {
            const QStringList row = QString::fromStdString(table[i]).split(u'\t');
            ASSERT_GE(row.size(), 5) << table[i];
            EXPECT_EQ(row[1].toStdString(), "Complete") << table[i];
            EXPECT_EQ(row[4].toStdString(), expected[i].address);
            names.push_back(row[2].toStdString());
            const QString file = out() + u'/' + row[2];
            if (expected[i].kind == Kind::File) {
                EXPECT_TRUE(readFile(file) == expected[i].bytes) << names[i] << " is not the video's bytes";
            } else if (const auto probe = ffmpegmedia::probe(file)) {
                EXPECT_EQ(probe->videoStreams, 1) << names[i];
                // Lengths of 2 and 3 seconds differ by far more than the 0.1 allowed, so one
                // stream's file cannot pass for the other's.
                EXPECT_NEAR(probe->seconds, expected[i].seconds, 0.1) << names[i];
            }
        }
        // In any order, because with two jobs either item may claim the plain name first.
        EXPECT_THAT(names, ::testing::UnorderedElementsAre("index.mp4", "index (2).mp4"));
        // Nothing else is left: no pieces, no part, nothing in the trash.
        EXPECT_THAT(folderEntries(out()), ::testing::UnorderedElementsAre("index.mp4", "index (2).mp4"));
        EXPECT_FALSE(QDir(home() + QStringLiteral("/.local/share/Trash/files")).exists());
    }
}

TEST_F(TarvikGetTest, ASignalDuringSeveralJobsCancelsEveryItemUnderWayAndKeepsTheirParts)
{
    std::vector<std::string> pages;
    for (int i = 1; i <= 3; ++i) {
        const std::string name = "slow" + std::to_string(i) + ".flv";
        ServedFile file;
        file.body = videoBytes(2'000'000);
        // 2,000,000 bytes at 100,000 a second take about 20 seconds, so none of the three is
        // complete when the signal is sent.
        file.bytesPerSecond = 100'000;
        m_server.serveFile("/v/" + name, file);
        pages.push_back(page(name, "/v/" + name));
    }
    // A fourth item for three jobs: it has to be still waiting when the signal comes.
    const std::string waiting = videoPage("later.flv", "later");

    QProcess process;
    start(process,
        { QStringLiteral("--jobs"), QStringLiteral("3"), QStringLiteral("--connections"), QStringLiteral("3"),
            QStringLiteral("--dir"), out(), q(pages[0]), q(pages[1]), q(pages[2]), q(waiting) });
    ASSERT_TRUE(process.waitForStarted());
    const auto stop = qScopeGuard([&] {
        process.kill();
        process.waitForFinished();
    });
    process.setReadChannel(QProcess::StandardError);
    QByteArray err;
    // All three lines are needed, and they may come in any order or several in one read.
    while (!(err.contains("[1/4] Downloading") && err.contains("[2/4] Downloading")
               && err.contains("[3/4] Downloading"))
        && process.waitForReadyRead(20000))
        err += process.readAllStandardError();
    ASSERT_TRUE(err.contains("[3/4] Downloading")) << err.toStdString();
    // Each has bytes of its own by now.
    const auto partsOfAll = [&] {
        for (int i = 1; i <= 3; ++i) {
            // A part lies beside the final name as a hidden file, .slow1.flv.part for the first
            // item. QFileInfo gives size 0 for a missing file too, so one test covers both missing
            // and empty.
            if (QFileInfo(out() + QStringLiteral("/.slow%1.flv.part").arg(i)).size() == 0)
                return false;
        }
        return true;
    };
    // Up to 200 waits of 50 ms, 10 seconds in all. waitForFinished() serves as the pause, since it
    // also keeps reading the program's output.
    for (int wait = 0; wait < 200 && !partsOfAll(); ++wait)
        process.waitForFinished(50);
    ASSERT_TRUE(partsOfAll());

    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);

    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), 143);
    const std::vector<std::string> table = lines(process.readAllStandardOutput().toStdString());
    ASSERT_EQ(table.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_THAT(table[std::size_t(i)], StartsWith(std::to_string(i + 1) + "\tCancelled\tslow")) << i;
        // The parts remain on disk after the signal, with the items marked as Cancelled and not
        // removed.
        EXPECT_TRUE(QFile::exists(out() + QStringLiteral("/.slow%1.flv.part").arg(i + 1))) << i;
    }
    EXPECT_THAT(table[3], StartsWith("4\tWaiting\t"));
}

INSTANTIATE_TEST_SUITE_P(Signals, TarvikGetSignalTest,
    ::testing::Values(SignalCase { SIGINT, 130 }, SignalCase { SIGTERM, 143 }),
    [](const ::testing::TestParamInfo<SignalCase>& testInfo) {
        // A readable ending for each test's name in place of the row's index.
        return std::string(testInfo.param.signalNumber == SIGINT ? "SIGINT" : "SIGTERM");
    });

} // namespace
