// The installed window on a desktop of its own, run by a user who cannot write the
// program folder: started through its link in bin/, it shows its face, starts its
// clipboard agent from its folder, downloads what the user copies, keeping the page
// in the user's cache, and ends when the desktop or the session closes it, taking the
// agent with it. Its list outlives a kill -9 and garbage in the list's file, and the
// next run continues the video a kill cut.

#include "tests/install/InstalledTree.h"
#include "tests/install/TestUser.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestFiles.h"
#include "tests/support/VideoPages.h"
#include "tests/support/XvfbDisplay.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The processes running this very executable file.
std::vector<pid_t> processesOf(const QString& program)
{
    const QString wanted = QFileInfo(program).canonicalFilePath();
    std::vector<pid_t> found;
    if (wanted.isEmpty())
        return found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (number && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == wanted)
            found.push_back(pid);
    }
    return found;
}

template <typename Condition> bool waitFor(Condition condition, std::chrono::milliseconds timeout)
{
    for (auto waited = 0ms; waited < timeout; waited += 100ms) {
        if (condition())
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return condition();
}

int colourCount(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    }
    return int(colours.size());
}

class InstalledWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tree.ok()) << m_tree.log();
        ASSERT_TRUE(m_display.isRunning()) << m_display.error().toStdString();
        ASSERT_TRUE(m_home.isValid() && m_runtime.isValid() && m_logs.isValid());
    }

    void TearDown() override
    {
        if (m_clipboard.state() != QProcess::NotRunning) {
            m_clipboard.kill();
            m_clipboard.waitForFinished();
        }
        if (m_window.state() != QProcess::NotRunning) {
            m_window.kill();
            m_window.waitForFinished();
        }
        // An agent that outlived the test would watch a clipboard that is gone.
        for (const pid_t agent : processesOf(clip()))
            ::kill(agent, SIGKILL);
    }

    QString clip() const { return m_tree.programDir() + QStringLiteral("/Clip"); }

    // connections: the Connections setting, when not 0; addresses: given on the command line.
    void startWindow(int connections = 0, const QStringList& addresses = {})
    {
        // Monitoring on, so that the window starts its agent at once.
        QSettings settings(
            m_home.filePath(QStringLiteral("config/Quillon Tarvik/Settings.conf")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("URL Mon"), QStringLiteral("True"));
        settings.setValue(QStringLiteral("Download Dir"), m_home.filePath(QStringLiteral("videos")));
        if (connections != 0)
            settings.setValue(QStringLiteral("Connections"), QString::number(connections));
        settings.sync();
        ASSERT_TRUE(testuser::handOver(m_home.path()) && testuser::handOver(m_runtime.path()));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.insert(QStringLiteral("DISPLAY"), m_display.display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // On a real X display, Qt's cache of the face's SVG images and libdbus still hold
        // memory at exit; the window's own leaks are looked for by its offscreen tests.
        QString sanitizer = env.value(QStringLiteral("ASAN_OPTIONS"));
        sanitizer += QLatin1String(sanitizer.isEmpty() ? "" : ":") + QStringLiteral("detect_leaks=0");
        env.insert(QStringLiteral("ASAN_OPTIONS"), sanitizer);
        m_window.setProcessEnvironment(env);
        // Into a file, so that a talkative program never waits on a full pipe while the test sleeps.
        m_window.setStandardOutputFile(output());
        m_window.setStandardErrorFile(output(), QIODevice::Append);
        const auto [program, arguments] = testuser::command(m_tree.path(QStringLiteral("bin/tarvik")));
        m_window.start(program, arguments + addresses);
    }

    // Makes text the clipboard's content, owned by an xclip process that runs until the test ends.
    void copy(const std::string& text)
    {
        const QString copied = m_home.filePath(QStringLiteral("copied.txt"));
        ASSERT_TRUE(writeFile(copied, text));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display.display());
        m_clipboard.setProcessEnvironment(env);
        m_clipboard.setStandardOutputFile(QProcess::nullDevice());
        m_clipboard.start(QStringLiteral("xclip"),
            { QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"), copied });
        ASSERT_TRUE(m_clipboard.waitForStarted()) << m_clipboard.errorString().toStdString();
    }

    // Closes the window as the window manager does and waits for its end.
    void closeWindow(std::uint32_t window)
    {
        ASSERT_TRUE(m_display.requestClose(window));
        ASSERT_TRUE(m_window.waitForFinished(30000)) << "the window did not end when closed";
        EXPECT_EQ(m_window.exitStatus(), QProcess::NormalExit) << windowOutput();
        EXPECT_EQ(m_window.exitCode(), 0) << windowOutput();
        EXPECT_TRUE(waitFor([&] { return processesOf(clip()).empty(); }, 20s))
            << "the agent outlived the window";
    }

    QString listFolder() const { return m_home.filePath(QStringLiteral(".local/share/Quillon Tarvik")); }
    // The kept list's items as (address, status), as the window last wrote it.
    std::vector<std::pair<std::string, std::string>> keptItems() const
    {
        std::vector<std::pair<std::string, std::string>> items;
        const QJsonArray array = QJsonDocument::fromJson(
            QByteArray::fromStdString(readFile(listFolder() + QStringLiteral("/list.json")).value_or("")))
                                     .object()
                                     .value(QLatin1String("items"))
                                     .toArray();
        for (const QJsonValue item : array) {
            items.emplace_back(item.toObject().value(QLatin1String("url")).toString().toStdString(),
                item.toObject().value(QLatin1String("status")).toString().toStdString());
        }
        return items;
    }

    QString output() const { return m_logs.filePath(QStringLiteral("tarvik.log")); }
    std::string windowOutput() const { return readFile(output()).value_or(""); }

    InstalledTree m_tree;
    XvfbDisplay m_display;
    QTemporaryDir m_home;
    QTemporaryDir m_runtime;
    QTemporaryDir m_logs;
    QProcess m_window;
    // Owns the clipboard's text while it runs.
    QProcess m_clipboard;
};

// The ways a desktop ends a window: the window manager's close, as for Alt+F4 or the
// task bar, and the session's SIGTERM, as at logout.
enum class Close { WindowManager, Terminate };

class InstalledWindowCloseTest : public InstalledWindowTest, public ::testing::WithParamInterface<Close> { };

TEST_P(InstalledWindowCloseTest, ShowsItsFaceStartsItsAgentAndEndsWithItWhenClosed)
{
    startWindow();
    ASSERT_TRUE(m_window.waitForStarted()) << m_window.errorString().toStdString();

    const std::optional<std::uint32_t> window = m_display.waitForWindow(QStringLiteral("Tarvik"), 60s);
    ASSERT_TRUE(window) << "no window titled Tarvik; the program said:\n" << windowOutput();
    EXPECT_EQ(m_display.geometry(*window).size(), QSize(630, 535));
    const QSettings entry(m_tree.path(QStringLiteral("share/applications/io.github.quillon.Tarvik.desktop")),
        QSettings::IniFormat);
    EXPECT_EQ(m_display.windowClass(*window).toStdString(),
        entry.value(QStringLiteral("Desktop Entry/StartupWMClass")).toString().toStdString());
    // The face draws the whole window: many colours, where a window without it is one grey.
    EXPECT_TRUE(waitFor([&] { return colourCount(m_display.picture(*window)) > 64; }, 20s))
        << "the window shows no face";
    EXPECT_TRUE(waitFor([&] { return !processesOf(clip()).empty(); }, 20s))
        << "the installed Clip was not started; the program said:\n"
        << windowOutput();

    if (GetParam() == Close::WindowManager) {
        ASSERT_TRUE(m_display.requestClose(*window)) << "the window does not take WM_DELETE_WINDOW";
    } else {
        ASSERT_EQ(::kill(pid_t(m_window.processId()), SIGTERM), 0);
    }
    ASSERT_TRUE(m_window.waitForFinished(30000)) << "the window did not end when closed";
    const std::string said = windowOutput();
    EXPECT_EQ(m_window.exitStatus(), QProcess::NormalExit) << said;
    EXPECT_EQ(m_window.exitCode(), 0) << said;
    EXPECT_TRUE(waitFor([&] { return processesOf(clip()).empty(); }, 20s)) << "the agent outlived the window";
    EXPECT_EQ(said.find("Main.qml"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Closes, InstalledWindowCloseTest,
    ::testing::Values(Close::WindowManager, Close::Terminate),
    [](const ::testing::TestParamInfo<Close>& testInfo) {
        return std::string(testInfo.param == Close::WindowManager ? "WindowManager" : "Terminate");
    });

TEST_F(InstalledWindowTest, DownloadsACopiedAddressAndKeepsThePageInTheUsersCache)
{
    LoopbackServer server;
    const std::string page = "<html><a href=\"" + server.url("/v/copied.flv") + "\">watch</a></html>";
    server.route("GET", "/www.putfile.com/copied", ScriptedResponse::ok(page));
    server.route("GET", "/v/copied.flv", ScriptedResponse::ok("copied video", "video/x-flv"));
    // As an installed system keeps it: the user cannot write the program folder.
    ASSERT_EQ(::chmod(QFile::encodeName(m_tree.programDir()).constData(), 0555), 0);
    startWindow();
    ASSERT_TRUE(m_window.waitForStarted()) << m_window.errorString().toStdString();
    const std::optional<std::uint32_t> window = m_display.waitForWindow(QStringLiteral("Tarvik"), 60s);
    ASSERT_TRUE(window) << "no window titled Tarvik; the program said:\n" << windowOutput();
    ASSERT_TRUE(waitFor([&] { return !processesOf(clip()).empty(); }, 20s)) << windowOutput();

    // The user copies the page's address.
    copy(server.url("/www.putfile.com/copied"));

    const QString video = m_home.filePath(QStringLiteral("videos/copied.flv"));
    EXPECT_TRUE(waitFor([&] { return readFile(video) == "copied video"; }, 60s))
        << "the copied address was not downloaded; the program said:\n"
        << windowOutput();
    // The page fetched last goes to the user's cache, where the user can write.
    EXPECT_EQ(readFile(m_home.filePath(QStringLiteral("cache/tarvik/Parse.qpx"))), page);
    EXPECT_FALSE(QFile::exists(m_tree.programDir() + QStringLiteral("/Parse.qpx")));

    ASSERT_TRUE(m_display.requestClose(*window));
    ASSERT_TRUE(m_window.waitForFinished(30000)) << "the window did not end when closed";
    EXPECT_EQ(m_window.exitCode(), 0) << windowOutput();
}

// A window killed half way through a video keeps its list and the part: started again in
// the same home, the item is back as "Cancelled", and the next run (the clipboard agent's
// first look at the clipboard, which still holds the address, starts it) continues the part
// instead of starting over. The address is not listed twice.
TEST_F(InstalledWindowTest, AWindowKilledHalfWayKeepsItsListAndItsNextRunContinuesThePart)
{
    LoopbackServer server;
    ServedFile file;
    file.body = videoBytes(8 << 20);
    file.bytesPerSecond = 1 << 20;
    server.serveFile("/v/long.flv", file);
    const std::string address = servePutFilePage(server, "long", "/v/long.flv");
    const QString part = m_home.filePath(QStringLiteral("videos/.long.flv.part"));
    const QString video = m_home.filePath(QStringLiteral("videos/long.flv"));

    startWindow(1);
    ASSERT_TRUE(m_window.waitForStarted()) << m_window.errorString().toStdString();
    ASSERT_TRUE(m_display.waitForWindow(QStringLiteral("Tarvik"), 60s)) << windowOutput();
    ASSERT_TRUE(waitFor([&] { return !processesOf(clip()).empty(); }, 20s)) << windowOutput();
    copy(address);
    ASSERT_TRUE(waitFor([&] { return QFileInfo(part).size() >= qint64(file.body.size() / 2); }, 120s))
        << "the transfer did not get half way; the program said:\n"
        << windowOutput();
    ASSERT_EQ(::kill(pid_t(m_window.processId()), SIGKILL), 0);
    ASSERT_TRUE(m_window.waitForFinished(30000));
    EXPECT_EQ(m_window.exitStatus(), QProcess::CrashExit);
    // The killed window could not tell its agent to end; the next window starts its own.
    for (const pid_t agent : processesOf(clip()))
        ::kill(agent, SIGKILL);
    ASSERT_TRUE(waitFor([&] { return processesOf(clip()).empty(); }, 20s));
    EXPECT_FALSE(QFileInfo::exists(video));
    ASSERT_TRUE(QFileInfo::exists(part));
    ASSERT_EQ(keptItems().size(), 1u) << "the list was not kept before the kill";
    EXPECT_EQ(keptItems()[0].first, address);

    // Started again with nothing on the clipboard and another address on the command line,
    // whose adding writes the list: the item is back, cancelled, the new one after it.
    m_clipboard.kill();
    m_clipboard.waitForFinished();
    const std::string other = serveVideoPage(server, "short.flv", "a short video");
    startWindow(1, { QString::fromStdString(other) });
    ASSERT_TRUE(m_window.waitForStarted());
    std::optional<std::uint32_t> window = m_display.waitForWindow(QStringLiteral("Tarvik"), 60s);
    ASSERT_TRUE(window) << windowOutput();
    ASSERT_TRUE(waitFor([&] { return !processesOf(clip()).empty(); }, 20s)) << windowOutput();
    closeWindow(*window);
    std::vector<std::pair<std::string, std::string>> items = keptItems();
    ASSERT_EQ(items.size(), 2u) << windowOutput();
    EXPECT_EQ(items[0], std::make_pair(address, std::string("Cancelled")));
    EXPECT_EQ(items[1].first, other);
    ASSERT_TRUE(QFileInfo::exists(part)) << "the part of a cancelled item is kept";

    // Started again with the address on the clipboard: the agent's first look hands it in, it is
    // listed already, and the run continues the part.
    file.bytesPerSecond = 0;
    server.serveFile("/v/long.flv", file);
    copy(address);
    startWindow(1);
    ASSERT_TRUE(m_window.waitForStarted());
    window = m_display.waitForWindow(QStringLiteral("Tarvik"), 60s);
    ASSERT_TRUE(window) << windowOutput();
    const QString shortVideo = m_home.filePath(QStringLiteral("videos/short.flv"));
    EXPECT_TRUE(waitFor(
        [&] { return QFileInfo::exists(video) && !QFileInfo::exists(part) && QFileInfo::exists(shortVideo); },
        120s))
        << "the item was not downloaded again; the program said:\n"
        << windowOutput();
    EXPECT_TRUE(readFile(video) == file.body) << "byte-exact";
    EXPECT_EQ(readFile(shortVideo), "a short video");
    EXPECT_LE(double(server.bodyBytesSent()), 1.15 * double(file.body.size()))
        << server.bodyBytesSent() << " bytes sent for " << file.body.size();
    std::string lastRange;
    for (const RecordedRequest& request : server.requests()) {
        if (request.method == "GET" && request.target == "/v/long.flv")
            lastRange = request.header("Range");
    }
    EXPECT_NE(lastRange.rfind("bytes=", 0), std::string::npos) << "the last GET asked for no range";
    EXPECT_NE(lastRange, "bytes=0-");
    closeWindow(*window);
    EXPECT_EQ(keptItems(),
        (std::vector<std::pair<std::string, std::string>> { { address, "Complete" }, { other, "Complete" } }))
        << windowOutput();
    EXPECT_THAT(QDir(m_home.filePath(QStringLiteral("videos"))).entryList(QDir::Files | QDir::Hidden),
        ::testing::UnorderedElementsAre(QStringLiteral("long.flv"), QStringLiteral("short.flv")));
}

// A list file of garbage does not stop the window: it starts with an empty list, says why in
// its output, and keeps the unreadable file aside.
TEST_F(InstalledWindowTest, AListFileOfGarbageDoesNotStopTheWindow)
{
    ASSERT_TRUE(QDir().mkpath(listFolder()));
    ASSERT_TRUE(writeFile(listFolder() + QStringLiteral("/list.json"),
        "\x7f"
        "ELF garbage {\"items\":["));
    startWindow();
    ASSERT_TRUE(m_window.waitForStarted()) << m_window.errorString().toStdString();
    const std::optional<std::uint32_t> window = m_display.waitForWindow(QStringLiteral("Tarvik"), 60s);
    ASSERT_TRUE(window) << "no window titled Tarvik; the program said:\n" << windowOutput();
    EXPECT_TRUE(waitFor([&] { return colourCount(m_display.picture(*window)) > 64; }, 20s))
        << "the window shows no face";
    EXPECT_EQ(readFile(listFolder() + QStringLiteral("/list.json.broken")),
        "\x7f"
        "ELF garbage {\"items\":[");
    closeWindow(*window);
    EXPECT_TRUE(keptItems().empty());
    EXPECT_EQ(readFile(listFolder() + QStringLiteral("/list.json.broken")),
        "\x7f"
        "ELF garbage {\"items\":[")
        << "the unreadable file is never overwritten";
}

} // namespace
