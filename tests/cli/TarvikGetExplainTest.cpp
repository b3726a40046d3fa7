// tarvik-get --explain, read back: a real process, with a saved page or
// against the loopback server.

#include "resolve/SiteTable.h"
#include "tests/resolve/ServicePages.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestFiles.h"
#include "tests/support/VideoPages.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <utility>

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Starts the command-line program with --explain and checks the report it prints, the error text
// and the exit code. explain() does the running: it gives the process a home and configuration
// folder inside the test's temporary folder, waits for it to end and returns what it said. Tests
// supply the page either as a file through --page or as routes on the loopback server, which have
// to be set before the process starts. Two tables drive parametrised tests, one over the services
// and one over the kinds of candidate on a page. Settings written by one explain() call stay for
// later calls with the same folder.
struct Explained {
    int exitCode = -1;
    std::string text;
    std::string messages;
};

// Settings of its own: an empty configuration folder, Any Site as the test says.
Explained explain(const QTemporaryDir& tmp, const QStringList& arguments, bool anySiteSetting = false)
{
    // This is only a path: without anySiteSetting nothing here creates the folder or a settings
    // file.
    const QString config = tmp.filePath(QStringLiteral("xdg-config"));
    if (anySiteSetting) {
        // The folder has to exist first, since QFile::open creates a file but not its parents.
        QDir().mkpath(config + QStringLiteral("/Quillon Tarvik"));
        QFile settings(config + QStringLiteral("/Quillon Tarvik/Settings.conf"));
        EXPECT_TRUE(settings.open(QIODevice::WriteOnly));
        // The file object ends with this block, which closes it and writes the text out before the
        // process starts.
        settings.write("[General]\nAny%20Site=True\n");
    }
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An inherited XDG_CONFIG_HOME would outweigh HOME, so replacing HOME alone could still lead
    // to the real user's settings.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("HOME"), tmp.path());
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(TARVIK_GET_PATH), QStringList { QStringLiteral("--explain") } + arguments);
    // EXPECT rather than ASSERT, because ASSERT macros return without a value and this function
    // has to return one.
    EXPECT_TRUE(process.waitForFinished(60000));
    // After a crash exitCode() has no meaning, so -1 is returned instead, which none of the
    // expected codes 0, 1 and 2 equals.
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString() };
}

QString fixture(const std::string& name)
{
    return QString::fromStdString(std::string(TARVIK_FIXTURES_DIR) + "/" + name);
}

// Looks the id up in the program's own table, so the expected text follows a change of the table.
// The first entry with the id wins; an id not in the table gives an empty view.
std::string_view matchText(SiteId id)
{
    for (const site::Entry& entry : site::Table) {
        if (entry.id == id)
            return entry.matchText;
    }
    return {};
}

// GoogleTest builds a new fixture object for each row, so no row sees files left by another.
class ExplainServiceTest : public ::testing::TestWithParam<ServicePage> {
protected:
    QTemporaryDir m_tmp;
};

TEST_P(ExplainServiceTest, ShowsTheServiceEachStepOfItsRuleAndTheResult)
{
    const ServicePage& page = GetParam();
    // The address selects the service's rule, while --page supplies a stored page for the rule to
    // work on.
    const Explained e = explain(m_tmp,
        { QString::fromLatin1(page.address), QStringLiteral("--page"),
            fixture(std::string("pages/") + page.fixture) });

    EXPECT_EQ(e.exitCode, 0) << e.messages;
    // std::to_string accepts the id without a cast, so the number shown is the enumerator's own
    // value. Renumbering the ids changes this text.
    EXPECT_THAT(e.text,
        HasSubstr("(SiteId " + std::to_string(page.site) + "), matched by \""
            + std::string(matchText(page.site)) + "\""));
    EXPECT_THAT(e.text, HasSubstr("Rule: Get"));
    // The first step searches for the rule's first marker.
    EXPECT_THAT(e.text, HasSubstr("\n  1. find \""));
    // The line breaks on both sides make the expected address the whole line; a longer address
    // that merely begins with it would not match.
    EXPECT_THAT(e.text, HasSubstr("\nResult: " + std::string(page.expected) + "\n"));
}

// GoogleTest needs each row's name to be unique and made of letters, digits or underscores, so
// servicePageName() has to keep to that.
INSTANTIATE_TEST_SUITE_P(Services, ExplainServiceTest, ::testing::ValuesIn(ServicePages),
    [](const ::testing::TestParamInfo<ServicePage>& page) { return servicePageName(page.param); });

class ExplainTest : public ::testing::Test {
protected:
    // Writes the bytes under the given name in the test's folder and returns the path for --page.
    // A file of that name is overwritten. The file is closed on return, so a process started
    // afterwards reads all of it.
    QString savedPage(const std::string& name, const std::string& bytes) const
    {
        QString path = m_tmp.filePath(QString::fromStdString(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), qint64(bytes.size()));
        return path;
    }

    QTemporaryDir m_tmp;
    LoopbackServer m_server;
};

TEST_F(ExplainTest, TheStepWhereARuleFailsIsShown)
{
    // Without its marker the YouTube rule cuts with a negative length.
    const Explained e = explain(m_tmp,
        { QStringLiteral("http://www.youtube.com/watch?v=x"), QStringLiteral("--page"),
            savedPage("plain.html", "<html><p>no player here</p></html>") });

    EXPECT_EQ(e.exitCode, 1);
    // A marker that is not found counts as position 0 and does not stop the rule. Step 3 then
    // starts at 0 + 7 = 7 with a length of -7, and only there does the rule fail.
    EXPECT_THAT(e.text, HasSubstr("1. find \"%2C5%7C\" in page from 1: not found (0)"));
    EXPECT_THAT(e.text, HasSubstr("3. cut page from 7 (0 + 7) for -7: FAILS: negative length"));
    EXPECT_THAT(e.text, HasSubstr("Result: nothing found: the rule failed at step 3"));
}

// One row for each kind of place an address can stand in. The fixture is a file below anysite/;
// where, line and address are joined into the candidate's expected line.
struct CandidateCase {
    const char* name;
    const char* fixture;
    const char* where;
    // Tied to the stored page: a line added above the candidate there shifts it. The replacements
    // made in the test contain no line breaks, so they leave it as it is.
    int line;
    const char* address;
};

// ExplainTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ExplainCandidateTest : public ExplainTest, public ::testing::WithParamInterface<CandidateCase> { };

TEST_P(ExplainCandidateTest, ShowsEachCandidateWhereItStandsAndWhichWon)
{
    const CandidateCase& c = GetParam();
    // The page as its site would have served it.
    std::string page = readFile(fixture(std::string("anysite/") + c.fixture)).value_or("");
    // The table's expected addresses contain cdn.example and 8080 too, so a change of these values
    // has to be checked against it.
    for (const auto& [from, to] :
        { std::pair { "@ORIGIN@", "http://cdn.example" }, std::pair { "@PORT@", "8080" } }) {
        // The search starts from the beginning after each replacement. It ends because neither
        // replacement text contains the token it replaces.
        for (auto at = page.find(from); at != std::string::npos; at = page.find(from))
            page.replace(at, std::string_view(from).size(), to);
    }
    const Explained e = explain(m_tmp,
        { QStringLiteral("http://site.example/site/watch/page.html"), QStringLiteral("--page"),
            savedPage(c.fixture, page) });

    EXPECT_EQ(e.exitCode, 0) << e.text;
    EXPECT_THAT(e.text, HasSubstr("Service: none of the twelve matches"));
    EXPECT_THAT(e.text, HasSubstr("nothing is asked over the network"));
    EXPECT_THAT(e.text,
        HasSubstr(
            "  1. " + std::string(c.where) + ", line " + std::to_string(c.line) + ": " + c.address + "\n"));
    // With a saved page no candidate is asked, so order alone decides and the first one wins.
    EXPECT_THAT(e.text, HasSubstr("Won: candidate 1, the first in order (not asked"));
    EXPECT_THAT(e.text, HasSubstr(std::string("\nResult: ") + c.address + "\n"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ExplainCandidateTest,
    ::testing::Values(CandidateCase { "VideoSrc", "video-src.html", "<video src>", 7,
                          "http://site.example/media/clip.mp4" },
        CandidateCase { "Source", "video-sources.html", "<source src> type=video/mp4", 11,
            "http://site.example/media/clip.mp4" },
        CandidateCase { "OpenGraph", "og-video.html", "<meta property=og:video:secure_url>", 7,
            "http://cdn.example/media/clip.mp4?id=7&lang=en" },
        CandidateCase { "Twitter", "twitter-stream.html", "<meta name=twitter:player:stream>", 4,
            "http://127.0.0.1:8080/media/clip.mp4" },
        CandidateCase { "JsonLd", "json-ld-graph.html", "JSON-LD VideoObject contentUrl", 3,
            "http://site.example/media/clip.mp4" },
        CandidateCase { "Link", "link.html", "<a href>", 9, "http://site.example/media/clip.mp4" },
        CandidateCase {
            "Script", "script-hls.html", "<script> string", 9, "http://127.0.0.1:8080/hls/master.m3u8" }),
    [](const ::testing::TestParamInfo<CandidateCase>& c) { return std::string(c.param.name); });

TEST_F(ExplainTest, APageOnTheNetworkShowsTheAnswerToEachCandidateAsked)
{
    const std::string clip = videoBytes(4000);
    m_server.route("*", "/gone.mp4", ScriptedResponse::status("HTTP/1.1 404 Not Found"));
    m_server.route("*", "/page.webm", ScriptedResponse::ok("<html></html>", "text/html"));
    ServedFile file;
    file.body = clip;
    m_server.serveFile("/clip.mp4", file);
    // Four candidates in page order: a missing file, a page under a video's name, the real clip,
    // and one more that should not be needed.
    m_server.route("GET", "/watch",
        ScriptedResponse::ok(
            "<title>Three</title>\n<video src=\"/gone.mp4\"></video>\n<a href=\"/page.webm\">w</a>\n"
            "<a href=\"/clip.mp4\">c</a><a href=\"/never.mp4\">n</a>"));
    // The setting is on because the address belongs to no service and the candidates are to be
    // asked.
    const Explained e = explain(m_tmp, { QString::fromStdString(m_server.url("/watch")) }, true);

    EXPECT_EQ(e.exitCode, 0) << e.text << e.messages;
    EXPECT_THAT(e.text, Not(HasSubstr("Any Site is off")));
    EXPECT_THAT(e.text, HasSubstr("Candidates (4):"));
    // The beginning and the end of this answer are checked apart, which leaves the text between
    // them open.
    EXPECT_THAT(e.text, HasSubstr("1. " + m_server.url("/gone.mp4") + ": status 404"));
    EXPECT_THAT(e.text, HasSubstr("-> status 404\n"));
    EXPECT_THAT(e.text, HasSubstr("2. " + m_server.url("/page.webm") + ": status 200, text/html"));
    EXPECT_THAT(e.text, HasSubstr("-> not media (text/html)\n"));
    EXPECT_THAT(e.text,
        HasSubstr("3. " + m_server.url("/clip.mp4")
            + ": status 200, video/mp4, 4000 bytes -> media (video/mp4)\n"));
    EXPECT_THAT(e.text, HasSubstr("Won: candidate 3, the first whose answer is media"));
    // The fourth is not asked.
    for (const RecordedRequest& r : m_server.requests())
        EXPECT_NE(r.target, "/never.mp4");
}

TEST_F(ExplainTest, ADirectAddressIsShownAsTheMediaItselfAndAServicesPageIsFetched)
{
    ServedFile file;
    file.body = videoBytes(1234);
    file.contentType = "video/webm";
    m_server.serveFile("/v.webm", file);
    // Any Site stays off here, and the report says so, yet an address that answers with media is
    // still shown as the result.
    const Explained direct = explain(m_tmp, { QString::fromStdString(m_server.url("/v.webm")) });
    EXPECT_EQ(direct.exitCode, 0) << direct.text;
    EXPECT_THAT(direct.text, HasSubstr("Any Site is off"));
    EXPECT_THAT(direct.text,
        HasSubstr("Answer: status 200, video/webm, 1234 bytes: the address is the media itself"));
    EXPECT_THAT(direct.text, HasSubstr("Result: " + m_server.url("/v.webm")));

    const std::string service = servePutFilePage(m_server, "clip", "/v/clip.flv");
    const Explained fetched = explain(m_tmp, { QString::fromStdString(service) });
    EXPECT_EQ(fetched.exitCode, 0) << fetched.text;
    EXPECT_THAT(fetched.text, AllOf(HasSubstr("Service: PutFile (SiteId 12)"), HasSubstr("Page: fetched, ")));
    EXPECT_THAT(fetched.text, HasSubstr("Result: " + m_server.url("/v/clip.flv")));
}

} // namespace

namespace {

TEST_F(ExplainTest, UsageErrorsAndAPageThatCannotBeRead)
{
    // A readable page, so that the last case below can fail only because --explain is absent.
    const QString page = savedPage("p.html", "<video src=a.mp4>");
    EXPECT_EQ(
        explain(m_tmp, { QStringLiteral("http://a.example/"), QStringLiteral("http://b.example/") }).exitCode,
        2);
    EXPECT_EQ(
        explain(m_tmp, { QStringLiteral("http://a.example/"), QStringLiteral("--page"), QStringLiteral("") })
            .exitCode,
        2);
    const Explained missing = explain(m_tmp,
        { QStringLiteral("http://a.example/"), QStringLiteral("--page"),
            m_tmp.filePath(QStringLiteral("none.html")) });
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_THAT(missing.messages, HasSubstr("cannot read the page"));

    // Started directly, since explain() puts --explain in front of whatever it is given.
    QProcess alone;
    alone.start(QStringLiteral(TARVIK_GET_PATH),
        { QStringLiteral("--page"), page, QStringLiteral("http://a.example/") });
    ASSERT_TRUE(alone.waitForFinished(60000));
    EXPECT_EQ(alone.exitCode(), 2);
    EXPECT_THAT(alone.readAllStandardError().toStdString(), HasSubstr("--page goes with --explain"));
}

} // namespace

namespace {

// The switch on the command line, and in the settings the window shares.
TEST_F(ExplainTest, AnySiteFromTheOptionOrTheSettingTakesAnAddressOfNoService)
{
    ServedFile file;
    file.body = videoBytes(3000);
    file.contentType = "audio/mpeg";
    m_server.serveFile("/files/talk.mp3", file);
    const QString address = QString::fromStdString(m_server.url("/files/talk.mp3"));
    const QString folder = m_tmp.filePath(QStringLiteral("videos"));
    const auto download = [&](const QStringList& options, bool setting) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Separate folders for the two states, so a setting written for one run cannot reach a run
        // that should have none.
        const QString config = m_tmp.filePath(setting ? QStringLiteral("on") : QStringLiteral("off"));
        if (setting) {
            QDir().mkpath(config + QStringLiteral("/Quillon Tarvik"));
            QFile settings(config + QStringLiteral("/Quillon Tarvik/Settings.conf"));
            EXPECT_TRUE(settings.open(QIODevice::WriteOnly));
            settings.write("[General]\nAny%20Site=true\n");
        }
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("HOME"), m_tmp.path());
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(TARVIK_GET_PATH),
            options + QStringList { QStringLiteral("--dir"), folder, address });
        EXPECT_TRUE(process.waitForFinished(60000));
        return std::pair { process.exitCode(), process.readAllStandardOutput().toStdString() };
    };

    // The same address without option or setting is refused, which shows that the runs below
    // succeed because of Any Site.
    const auto [offStatus, offTable] = download({}, false);
    EXPECT_EQ(offStatus, 1);
    EXPECT_THAT(offTable, HasSubstr("\tERROR\tUn supported link\t"));
    // One way at a time: the option without the setting, then the setting without the option.
    for (const auto& [options, setting] : { std::pair { QStringList { QStringLiteral("--any-site") }, false },
             std::pair { QStringList {}, true } }) {
        // Otherwise the second round could pass on the file that the first one saved.
        QFile::remove(folder + QStringLiteral("/talk.mp3"));
        const auto [status, table] = download(options, setting);
        EXPECT_EQ(status, 0) << table;
        EXPECT_THAT(table, HasSubstr("\tComplete\ttalk.mp3\t"));
        EXPECT_EQ(readFile(folder + QStringLiteral("/talk.mp3")), file.body);
    }
}

} // namespace
