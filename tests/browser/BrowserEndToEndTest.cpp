// The browser road end to end, offline, with the distribution's browsers: Chromium
// (headless, or in a window on a display of the test's own) and Firefox ESR (on such a
// display) load the extension from the build and find the host through
// `tarvik --register-browsers`; a page of the loopback server that answers 403 to a
// visitor without its cookie is sent by the extension's own handlers (the toolbar
// button's and the context menu's, called over Chromium's DevTools protocol; the real
// Alt+Shift+Y in both; Firefox's real context menu), and the video
// lands in the list of the running window, or of one the host started, and downloads
// Complete. The cookie's value is found nowhere under the program's folders after.

#include "tests/browser/DevToolsPipe.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestFiles.h"
#include "tests/support/VideoPages.h"
#include "tests/support/XvfbDisplay.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <csignal>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

const char* const cookieValue = "s3cr3t-7f41c9";
const QString chromiumExtension = QStringLiteral(TARVIK_BUILD_DIR "/browser/chromium");
const QString firefoxExtension = QStringLiteral(TARVIK_BUILD_DIR "/browser/tarvik.xpi");
const QString window = QStringLiteral(TARVIK_BUILD_DIR "/bin/tarvik");

template <typename Condition> bool waitFor(Condition condition, std::chrono::milliseconds timeout)
{
    for (auto waited = 0ms; waited < timeout; waited += 100ms) {
        if (condition())
            return true;
        QThread::msleep(100);
    }
    return condition();
}

class BrowserEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid() && m_runtime.isValid());
        ::chmod(QFile::encodeName(m_runtime.path()).constData(), 0700);
        QSettings settings(home(".config/Quillon Tarvik/Settings.conf"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Download Dir"), home("videos"));
        settings.sync();
        serveSite();
    }

    void TearDown() override
    {
        for (QProcess* browser : { &m_chromium, &m_firefox }) {
            if (browser->state() != QProcess::NotRunning) {
                browser->terminate();
                if (!browser->waitForFinished(5000)) {
                    browser->kill();
                    browser->waitForFinished();
                }
            }
        }
        // The windows of this test's user, whoever started them.
        for (const pid_t pid : windows())
            ::kill(pid, SIGTERM);
        waitFor([this] { return windows().empty(); }, 10s);
        for (const pid_t pid : windows())
            ::kill(pid, SIGKILL);
    }

    QString home(const char* relative) const { return m_home.filePath(QLatin1String(relative)); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home(".config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home(".local/share"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home(".cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        // The window that the host starts, from the browser's environment, shows nowhere.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("DISPLAY"));
        QString sanitizer = env.value(QStringLiteral("ASAN_OPTIONS"));
        sanitizer += QLatin1String(sanitizer.isEmpty() ? "" : ":") + QStringLiteral("detect_leaks=0");
        env.insert(QStringLiteral("ASAN_OPTIONS"), sanitizer);
        return env;
    }

    // A login that sets the cookie and leads to the video's page; page and video refuse
    // anyone without it. The page also links another video page and plays a media file.
    void serveSite()
    {
        m_page = m_server.url("/www.putfile.com/clip.flv");
        m_otherPage = servePutFilePage(m_server, "other.flv", "/v/other.flv");
        serveVideo(m_server, "/v/other.flv", videoBytes(7000));
        // The video element's address names a service (its match text is in the path), so that
        // it is taken as it is, as a supported address: the list shows which address came.
        m_media = m_server.url("/media/www.putfile.com/clip.mp4");
        // The link and the video are large blocks at known places, for a pointer to click.
        ScriptedResponse page = ScriptedResponse::ok(
            "<html><head><title>Tarvik test clip</title></head><body style=\"margin:0\">"
            "<div style=\"height:20px\"><a href=\""
            + m_server.url("/v/clip.flv") + "\">the video</a></div><a id=\"other\" href=\"" + m_otherPage
            + "\" style=\"display:block;width:600px;height:200px;background:#ccc\">another</a><video src=\""
            + m_media
            + "\" style=\"display:block;width:600px;height:200px;background:#000\"></video></body></html>");
        page.requiredCookie = std::string("session=") + cookieValue;
        m_server.route("GET", "/www.putfile.com/clip.flv", page);
        ServedFile video;
        video.body = videoBytes(60000);
        video.requiredCookie = page.requiredCookie;
        m_server.serveFile("/v/clip.flv", video);
        m_server.route("GET", "/login",
            ScriptedResponse::status("HTTP/1.1 302 Found", {},
                { "Location: " + m_page, std::string("Set-Cookie: session=") + cookieValue + "; Path=/" }));
    }

    void registerHost(const char* browserFolder)
    {
        ASSERT_TRUE(QDir(m_home.path()).mkpath(QLatin1String(browserFolder)));
        QProcess registration;
        registration.setProcessEnvironment(environment());
        registration.start(window, { QStringLiteral("--register-browsers") });
        ASSERT_TRUE(registration.waitForFinished(30000));
        ASSERT_EQ(registration.exitCode(), 0) << registration.readAllStandardOutput().toStdString();
    }

    // The window processes of this test's home.
    std::vector<pid_t> windows() const
    {
        const QString wanted = QFileInfo(window).canonicalFilePath();
        const QByteArray homeEntry = "HOME=" + QFile::encodeName(m_home.path());
        std::vector<pid_t> found;
        for (const QString& entry :
            QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool number = false;
            const pid_t pid = entry.toInt(&number);
            if (!number || QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() != wanted)
                continue;
            QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
            if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(homeEntry))
                found.push_back(pid);
        }
        return found;
    }

    void startWindow()
    {
        m_window.setProcessEnvironment(environment());
        m_window.setStandardOutputFile(home("window.log"));
        m_window.setStandardErrorFile(home("window.log"), QIODevice::Append);
        m_window.start(window, {});
        ASSERT_TRUE(m_window.waitForStarted());
        ASSERT_TRUE(waitFor(
            [this] { return QFileInfo::exists(m_runtime.filePath(QStringLiteral("tarvik/name-Tarvik"))); },
            20s))
            << "the window listens for a second start";
    }

    // The list as the window keeps it: address and status of each item.
    std::map<std::string, std::string> listed() const
    {
        QFile file(home(".local/share/Quillon Tarvik/list.json"));
        std::map<std::string, std::string> items;
        if (!file.open(QIODevice::ReadOnly))
            return items;
        for (const QJsonValue item :
            QJsonDocument::fromJson(file.readAll()).object().value(u"items").toArray())
            items[item[u"url"].toString().toStdString()] = item[u"status"].toString().toStdString();
        return items;
    }
    bool isListedAs(const std::string& address, const std::string& status) const
    {
        const auto items = listed();
        const auto found = items.find(address);
        return found != items.end() && found->second == status;
    }

    // Every file under the program's own folders (data, settings, cache, downloads) and
    // the window's output that holds text.
    std::vector<std::string> filesHolding(const char* text) const
    {
        std::vector<std::string> holding;
        for (const char* folder :
            { ".local/share/Quillon Tarvik", ".config/Quillon Tarvik", ".cache/tarvik", "videos" }) {
            for (QDirIterator it(home(folder), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
                 it.hasNext();) {
                const QString path = it.next();
                if (readFile(path).value_or("").find(text) != std::string::npos)
                    holding.push_back(path.toStdString());
            }
        }
        if (readFile(home("window.log")).value_or("").find(text) != std::string::npos)
            holding.emplace_back("the window's output");
        return holding;
    }

    // xdotool with its arguments on display; false when it did not end in time.
    static bool xdotool(const XvfbDisplay& display, const QStringList& arguments)
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display.display());
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral("xdotool"), arguments);
        return tool.waitForFinished(10000);
    }
    // The extension's shortcut, typed into the focused browser window.
    static bool pressShortcut(const XvfbDisplay& display)
    {
        return xdotool(display,
            { QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("alt+shift+y") });
    }

    // The page sent first, once the windows that the host started have closed as a desktop
    // closes them: downloaded whole, the cookie that gated it kept nowhere.
    void expectTheGatedVideoAndNoCookieKept()
    {
        EXPECT_TRUE(waitFor([&] { return isListedAs(m_page, "Complete"); }, 60s))
            << ::testing::PrintToString(listed());
        EXPECT_TRUE(readFile(home("videos/clip.flv")) == videoBytes(60000)) << "the gated video came whole";
        // Each window once, as a desktop that ends: also one that the host started meanwhile for a
        // press of the shortcut that came late.
        std::set<pid_t> told;
        ASSERT_TRUE(waitFor(
            [&] {
                const std::vector<pid_t> left = windows();
                for (const pid_t pid : left) {
                    if (told.insert(pid).second)
                        ::kill(pid, SIGTERM);
                }
                return left.empty();
            },
            20s));
        EXPECT_THAT(filesHolding(cookieValue), ::testing::IsEmpty());
    }

    // The page, the other page and the video element's file, all taken by the window
    // started first and downloaded; once it has closed the cookie is kept nowhere.
    void expectTheRunningWindowTookAllThree()
    {
        EXPECT_TRUE(waitFor(
            [&] { return isListedAs(m_otherPage, "Complete") && isListedAs(m_page, "Complete"); }, 60s))
            << ::testing::PrintToString(listed());
        EXPECT_EQ(listed().size(), 3u);
        EXPECT_EQ(windows().size(), 1u) << "the running window took them";
        EXPECT_TRUE(readFile(home("videos/other.flv")) == videoBytes(7000));
        m_window.terminate();
        ASSERT_TRUE(m_window.waitForFinished(20000));
        EXPECT_THAT(filesHolding(cookieValue), ::testing::IsEmpty());
    }

    QTemporaryDir m_home;
    QTemporaryDir m_runtime;
    LoopbackServer m_server;
    std::string m_page;
    std::string m_otherPage;
    std::string m_media;
    QProcess m_window;
    QProcess m_chromium;
    QProcess m_firefox;
};

class ChromiumTest : public BrowserEndToEndTest {
protected:
    void SetUp() override
    {
        BrowserEndToEndTest::SetUp();
        m_program = QStandardPaths::findExecutable(QStringLiteral("chromium"));
        ASSERT_FALSE(m_program.isEmpty()) << "chromium is needed (scripts/install-deps installs it)";
        registerHost(".config/chromium");
    }

    // Chromium on the login page, its extension's service worker attached: headless, or in a
    // window on display.
    void startChromium(const XvfbDisplay* display = nullptr)
    {
        QStringList arguments { display ? QStringLiteral("--ozone-platform=x11")
                                        : QStringLiteral("--headless=new"),
            QStringLiteral("--remote-debugging-pipe"),
            QStringLiteral("--user-data-dir=") + home(".config/chromium"),
            QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
            QStringLiteral("--disable-sync"), QStringLiteral("--no-first-run"),
            QStringLiteral("--disable-gpu"), QStringLiteral("--load-extension=") + chromiumExtension,
            QStringLiteral("--disable-extensions-except=") + chromiumExtension,
            QString::fromStdString(m_server.url("/login")) };
        // Its sandbox will not run as root.
        if (::geteuid() == 0)
            arguments.prepend(QStringLiteral("--no-sandbox"));
        QProcessEnvironment env = environment();
        if (display)
            env.insert(QStringLiteral("DISPLAY"), display->display());
        m_chromium.setProcessEnvironment(env);
        m_chromium.setStandardOutputFile(QProcess::nullDevice());
        m_chromium.setStandardErrorFile(home("chromium.log"));
        ASSERT_TRUE(m_pipe.start(m_chromium, m_program, arguments));

        const QString worker
            = QStringLiteral("chrome-extension://mmadjeakaopdejipddodjpcpmfgaenjj/background.js");
        QString targetId;
        ASSERT_TRUE(waitFor(
            [&] {
                const auto targets = m_pipe.call(QStringLiteral("Target.getTargets"));
                for (const QJsonValue target :
                    targets.value_or(QJsonObject()).value(u"targetInfos").toArray()) {
                    if (target[u"type"].toString() == u"service_worker"
                        && target[u"url"].toString() == worker)
                        targetId = target[u"targetId"].toString();
                }
                return !targetId.isEmpty();
            },
            30s))
            << "the extension's service worker did not start: " << m_pipe.error().toStdString();
        const auto attached = m_pipe.call(QStringLiteral("Target.attachToTarget"),
            { { QStringLiteral("targetId"), targetId }, { QStringLiteral("flatten"), true } });
        ASSERT_TRUE(attached) << m_pipe.error().toStdString();
        m_worker = attached->value(u"sessionId").toString();
        // The login has led to the page, which the cookie opened.
        ASSERT_TRUE(waitFor(
            [&] {
                return evaluate(
                    QStringLiteral(
                        "chrome.tabs.query({}).then(tabs => tabs.map(t => t.status + ' ' + t.url).join())"))
                    .toString()
                    .contains(QStringLiteral("complete ") + QString::fromStdString(m_page));
            },
            30s));
    }

    // The value of expression, run in the extension's service worker.
    QJsonValue evaluate(const QString& expression)
    {
        const auto result = m_pipe.call(QStringLiteral("Runtime.evaluate"),
            { { QStringLiteral("expression"), expression }, { QStringLiteral("awaitPromise"), true },
                { QStringLiteral("returnByValue"), true } },
            m_worker, 60s);
        return result ? result->value(u"result").toObject().value(u"value") : QJsonValue();
    }
    // The toolbar button's handler, or the context menu's with the clicked info, on the page's tab.
    QString viaToolbar()
    {
        return answerOf(
            evaluate(QStringLiteral("chrome.tabs.query({active: true}).then(([tab]) => sendTab(tab))")));
    }
    QString viaMenu(const QString& info)
    {
        return answerOf(evaluate(
            QStringLiteral("chrome.tabs.query({active: true}).then(([tab]) => onMenuClicked({menuItemId: "
                           "'tarvik-download', pageUrl: tab.url, %1}, tab))")
                .arg(info)));
    }
    static QString answerOf(const QJsonValue& reply)
    {
        return reply[u"ok"].toBool() ? reply[u"answer"].toString()
                                     : QStringLiteral("error: ") + reply[u"answer"].toString();
    }

    QString m_program;
    DevToolsPipe m_pipe;
    QString m_worker;
};

TEST_F(ChromiumTest, APageSentWithNoWindowRunningStartsOneAndItsCookieGatedVideoDownloads)
{
    ASSERT_NO_FATAL_FAILURE(startChromium());
    ASSERT_TRUE(windows().empty());

    EXPECT_EQ(viaToolbar(), QStringLiteral("Added"));

    EXPECT_EQ(windows().size(), 1u) << "the host started the window";
    EXPECT_TRUE(waitFor([&] { return isListedAs(m_page, "Complete"); }, 60s))
        << ::testing::PrintToString(listed());
    EXPECT_EQ(evaluate(QStringLiteral("chrome.action.getBadgeText({})")).toString(), QString())
        << "per tab only";
    EXPECT_EQ(
        evaluate(
            QStringLiteral(
                "chrome.tabs.query({active: true}).then(([tab]) => chrome.action.getTitle({tabId: tab.id}))"))
            .toString(),
        QStringLiteral("Tarvik: Added"));
    ASSERT_NO_FATAL_FAILURE(expectTheGatedVideoAndNoCookieKept());
    // What the list keeps is on disk at the latest when the window ends.
    EXPECT_THAT(readFile(home(".local/share/Quillon Tarvik/list.json")).value_or(""),
        ::testing::HasSubstr("\"fromBrowser\":true"));
}

TEST_F(ChromiumTest, ItsShortcutTypedIntoTheBrowsersWindowSendsThePage)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) << "xdotool is needed";
    XvfbDisplay display;
    ASSERT_TRUE(display.isRunning()) << display.error().toStdString();
    ASSERT_NO_FATAL_FAILURE(startChromium(&display));
    ASSERT_TRUE(display.waitForWindow(QStringLiteral("Tarvik test clip - Chromium"), 30s));

    const bool taken = waitFor(
        [&] {
            pressShortcut(display);
            return waitFor([&] { return listed().count(m_page) == 1; }, 3s);
        },
        30s);

    ASSERT_TRUE(taken);
    EXPECT_TRUE(waitFor([&] { return isListedAs(m_page, "Complete"); }, 60s))
        << ::testing::PrintToString(listed());
    EXPECT_EQ(
        evaluate(
            QStringLiteral(
                "chrome.tabs.query({active: true}).then(([tab]) => chrome.action.getTitle({tabId: tab.id}))"))
            .toString(),
        QStringLiteral("Tarvik: Added"));
    // Before its display goes.
    m_chromium.terminate();
    m_chromium.waitForFinished(10000);
}

TEST_F(ChromiumTest, ALinkAndAVideoElementReachTheRunningWindowsList)
{
    ASSERT_NO_FATAL_FAILURE(startWindow());
    ASSERT_NO_FATAL_FAILURE(startChromium());

    EXPECT_EQ(viaMenu(QStringLiteral("linkUrl: '%1'").arg(QString::fromStdString(m_otherPage))),
        QStringLiteral("Added"));
    EXPECT_EQ(
        viaMenu(QStringLiteral("srcUrl: '%1', mediaType: 'video'").arg(QString::fromStdString(m_media))),
        QStringLiteral("Added"));
    EXPECT_EQ(viaToolbar(), QStringLiteral("Added"));
    EXPECT_EQ(viaToolbar(), QStringLiteral("Already in the list"));

    EXPECT_TRUE(waitFor([&] { return listed().count(m_media) == 1; }, 10s))
        << "the video element's address is listed";
    expectTheRunningWindowTookAllThree();
}

// Three sent at once while no window runs, as a user who clicks through a page before Tarvik
// is up: each host starts a window or finds the one another started, one window stays, and
// each address is listed once.
TEST_F(ChromiumTest, ThreeSentAtOnceWithNoWindowRunningStartOneWindowAndArriveOnceEach)
{
    ASSERT_NO_FATAL_FAILURE(startChromium());
    ASSERT_TRUE(windows().empty());

    const QJsonValue replies
        = evaluate(QStringLiteral(
            "chrome.tabs.query({active: true}).then(([tab]) => Promise.all([sendTab(tab), "
            "onMenuClicked({menuItemId: 'tarvik-download', pageUrl: tab.url, linkUrl: '%1'}, tab), "
            "onMenuClicked({menuItemId: 'tarvik-download', pageUrl: tab.url, srcUrl: '%2', "
            "mediaType: 'video'}, tab)]))")
                       .arg(QString::fromStdString(m_otherPage), QString::fromStdString(m_media)));

    ASSERT_TRUE(replies.isArray()) << replies.toVariant().toString().toStdString();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(answerOf(replies[i]), QStringLiteral("Added"));
    }
    EXPECT_TRUE(
        waitFor([&] { return isListedAs(m_otherPage, "Complete") && isListedAs(m_page, "Complete"); }, 60s))
        << ::testing::PrintToString(listed());
    EXPECT_EQ(windows().size(), 1u);
    QFile list(home(".local/share/Quillon Tarvik/list.json"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(list.readAll()).object().value(u"items").toArray().size(), 3)
        << "each address once";
}

class FirefoxTest : public BrowserEndToEndTest {
protected:
    void SetUp() override
    {
        BrowserEndToEndTest::SetUp();
        m_program = QStandardPaths::findExecutable(QStringLiteral("firefox-esr"));
        ASSERT_FALSE(m_program.isEmpty()) << "firefox-esr is needed (scripts/install-deps installs it)";
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            << "xdotool is needed";
        ASSERT_TRUE(m_display.isRunning()) << m_display.error().toStdString();
        registerHost(".mozilla");
    }

    // Firefox on the test's display with a profile of its own: the unsigned add-on from the
    // build, nothing that goes online by itself.
    void startFirefox()
    {
        const QString profile = home("firefox-profile");
        ASSERT_TRUE(QDir().mkpath(profile + QStringLiteral("/extensions")));
        ASSERT_TRUE(QFile::copy(
            firefoxExtension, profile + QStringLiteral("/extensions/tarvik@quillon.github.io.xpi")));
        ASSERT_TRUE(writeFile(profile + QStringLiteral("/user.js"),
            "user_pref(\"xpinstall.signatures.required\", false);\n"
            "user_pref(\"extensions.autoDisableScopes\", 0);\n"
            "user_pref(\"extensions.enabledScopes\", 15);\n"
            "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
            "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
            "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
            "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
            "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
            "user_pref(\"app.update.disabledForTesting\", true);\n"
            "user_pref(\"extensions.update.enabled\", false);\n"
            "user_pref(\"extensions.getAddons.cache.enabled\", false);\n"
            "user_pref(\"network.captive-portal-service.enabled\", false);\n"
            "user_pref(\"network.connectivity-service.enabled\", false);\n"
            "user_pref(\"browser.safebrowsing.malware.enabled\", false);\n"
            "user_pref(\"browser.safebrowsing.phishing.enabled\", false);\n"
            "user_pref(\"services.settings.server\", \"http://127.0.0.1:9/\");\n"));
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("DISPLAY"), m_display.display());
        m_firefox.setProcessEnvironment(env);
        m_firefox.setStandardOutputFile(QProcess::nullDevice());
        m_firefox.setStandardErrorFile(home("firefox.log"));
        m_firefox.start(m_program,
            { QStringLiteral("--profile"), profile, QStringLiteral("--no-remote"),
                QString::fromStdString(m_server.url("/login")) });
        ASSERT_TRUE(m_firefox.waitForStarted());
        // The login has led to the page, which the cookie opened.
        ASSERT_TRUE(m_display.waitForWindow(QStringLiteral("Tarvik test clip \u2014 Mozilla Firefox"), 60s))
            << readFile(home("firefox.log")).value_or("");
    }

    // Chooses "Download with Tarvik", the last entry of the context menu, at x, y of the page.
    void chooseFromContextMenu(int x, int y)
    {
        const auto browserWindow
            = m_display.waitForWindow(QStringLiteral("Tarvik test clip \u2014 Mozilla Firefox"), 10s);
        ASSERT_TRUE(browserWindow);
        const QRect frame = m_display.geometry(*browserWindow);
        // Below the tab strip and the address bar.
        const QPoint at = frame.topLeft() + QPoint(x, 85 + y);
        ASSERT_TRUE(xdotool(m_display,
            { QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                QStringLiteral("click"), QStringLiteral("3") }));
        QThread::msleep(700);
        ASSERT_TRUE(
            xdotool(m_display, { QStringLiteral("key"), QStringLiteral("Up"), QStringLiteral("Return") }));
    }

    // Presses the shortcut until the add-on, which may still be starting, has sent the page.
    bool sendPageByShortcut()
    {
        return waitFor(
            [&] {
                pressShortcut(m_display);
                return waitFor([&] { return listed().count(m_page) == 1; }, 3s);
            },
            40s);
    }

    XvfbDisplay m_display;
    QString m_program;
};

TEST_F(FirefoxTest, ThePageSentByTheShortcutStartsTheWindowAndItsCookieGatedVideoDownloads)
{
    ASSERT_NO_FATAL_FAILURE(startFirefox());

    ASSERT_TRUE(sendPageByShortcut()) << readFile(home("firefox.log")).value_or("");
    EXPECT_EQ(windows().size(), 1u) << "the host started the window";
    expectTheGatedVideoAndNoCookieKept();
}

TEST_F(FirefoxTest, ALinkAndAVideoElementChosenFromTheContextMenuReachTheRunningWindowsList)
{
    ASSERT_NO_FATAL_FAILURE(startWindow());
    ASSERT_NO_FATAL_FAILURE(startFirefox());
    ASSERT_TRUE(sendPageByShortcut()) << readFile(home("firefox.log")).value_or("");

    ASSERT_NO_FATAL_FAILURE(chooseFromContextMenu(200, 120));
    EXPECT_TRUE(waitFor([&] { return listed().count(m_otherPage) == 1; }, 10s))
        << "the link's page is listed";
    ASSERT_NO_FATAL_FAILURE(chooseFromContextMenu(200, 320));

    EXPECT_TRUE(waitFor([&] { return listed().count(m_media) == 1; }, 10s))
        << "the video element's file is listed";
    expectTheRunningWindowTookAllThree();
}

} // namespace
