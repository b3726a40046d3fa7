// The installed tree as a user's system holds it: where each file lands, the
// desktop's view of it, and the installed tarvik-get at work.

#include "tests/install/InstalledTree.h"
#include "tests/install/ProcessRun.h"
#include "tests/install/TestUser.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSize>
#include <cstdint>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace fs = std::filesystem;

namespace {

// The icon, the desktop entry and the metainfo all carry this id as their file name, and the tests
// also look for it inside the last two, so it can only change together with those installed files.
const QString AppId = QStringLiteral("io.github.quillon.Tarvik");

// Google Test builds a new fixture object for each test and parameter, so each one runs its own
// install and may change the tree's permissions without touching another. The install happens in
// m_tree's constructor, before SetUp; a fatal failure there skips the test body, which can
// therefore rely on a finished install.
class InstallTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_tree.ok()) << m_tree.log(); }

    InstalledTree m_tree;
};

struct Program {
    const char* name;
    // Started by the user, so reachable from bin/.
    bool linkedFromBin;
};

// Google Test finds this through the argument's namespace and prints the name in failure messages;
// without it the parameter would be shown as raw bytes.
std::ostream& operator<<(std::ostream& out, const Program& program)
{
    return out << program.name;
}

class InstalledProgramTest : public InstallTest, public ::testing::WithParamInterface<Program> { };

TEST_P(InstalledProgramTest, LiesInTheProgramFolderAndIsReachedFromBinByARelativeLink)
{
    const Program program = GetParam();
    const QString name = QString::fromLatin1(program.name);
    const QFileInfo installed(m_tree.programDir() + QLatin1Char('/') + name);
    // isFile() and isExecutable() both follow links, so isSymLink() is what makes sure that the
    // real program lies here.
    EXPECT_TRUE(installed.isFile() && !installed.isSymLink() && installed.isExecutable())
        << installed.filePath().toStdString();

    const fs::path link = m_tree.path(QStringLiteral("bin/") + name).toStdString();
    std::error_code ec;
    if (!program.linkedFromBin) {
        // symlink_status looks at the link itself. A dangling link therefore fails this check too,
        // where a plain exists(link) would follow it and find nothing.
        EXPECT_FALSE(fs::exists(fs::symlink_status(link, ec))) << link;
        return;
    }
    ASSERT_TRUE(fs::is_symlink(fs::symlink_status(link, ec))) << link;
    // A relative link keeps working wherever the tree is unpacked: a package root, a moved prefix.
    EXPECT_TRUE(fs::read_symlink(link, ec).is_relative()) << fs::read_symlink(link, ec);
    // Both sides are resolved fully, so a link somewhere in the temporary folder's own path makes
    // no difference. A dangling link gives an empty path on the left, and the comparison fails.
    EXPECT_EQ(fs::canonical(link, ec), fs::canonical(installed.filePath().toStdString()));
}

INSTANTIATE_TEST_SUITE_P(Programs, InstalledProgramTest,
    ::testing::Values(Program { "tarvik-get", true }, Program { "tarvik", true }, Program { "Clip", false },
        Program { "tarvik-host", false }),
    [](const ::testing::TestParamInfo<Program>& testInfo) {
        std::string name = testInfo.param.name;
        // Google Test accepts only letters, digits and underscores in a parameter's name, so
        // "tarvik-get" becomes "tarvikget". The results must stay different from one another.
        std::erase(name, '-');
        return name;
    });

// Every QML file of the face, below the program's folder, each with its text.
QList<std::pair<QString, std::string>> faceFiles(const QDir& programDir)
{
    QList<std::pair<QString, std::string>> files;
    // The loop header has no step because next() in the body moves the iterator on.
    for (QDirIterator it(programDir.path(), { QStringLiteral("*.qml"), QStringLiteral("qmldir") },
             QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        if (std::optional<std::string> text = readFile(path))
            files.append({ path, *text });
    }
    return files;
}

// Reads the names out of the installed files themselves, so an image or QML file newly named in
// the face is checked without a list to maintain here.
TEST_F(InstallTest, EveryFileTheFaceNamesLiesBesideIt)
{
    const QDir programDir(m_tree.programDir());
    ASSERT_TRUE(programDir.exists(QStringLiteral("Main.qml")));
    EXPECT_TRUE(programDir.exists(QStringLiteral("Help.html")));

    // Relative names in quotes, from the file that names them: images, other QML files,
    // the folders a file imports.
    const QRegularExpression named(QStringLiteral("\"([\\w./-]+\\.(?:svg|png|js|qml))\""));
    // Matches a quoted folder at the start of a line; a module import such as "import QtQuick" has
    // no quotes and is passed over. The pattern above leaves out names with a colon, so a quoted
    // URL is not taken for a local file.
    const QRegularExpression imported(
        QStringLiteral("^import \"([\\w./-]+)\""), QRegularExpression::MultilineOption);
    // A qmldir's entries: "singleton Theme 1.0 Theme.qml", "Name 1.0 File.qml".
    const QRegularExpression entry(
        QStringLiteral("^(?:singleton )?\\w+ [\\d.]+ ([\\w./-]+)$"), QRegularExpression::MultilineOption);
    int files = 0;
    int names = 0;
    for (const auto& [path, text] : faceFiles(programDir)) {
        ++files;
        const QDir folder = QFileInfo(path).dir();
        const QString content = QString::fromStdString(text);
        const bool isQmldir = QFileInfo(path).fileName() == QLatin1String("qmldir");
        // A qmldir writes its file names without quotes and so needs its own pattern. From
        // "singleton Theme 1.0 Theme.qml" it captures "Theme.qml"; a line without a version number
        // between the names does not match.
        for (auto match = (isQmldir ? entry : named).globalMatch(content); match.hasNext(); ++names) {
            const QString name = match.next().captured(1);
            // Resolved against the folder of the file that names it, not the program folder:
            // "../a.svg" named in sub/ means a.svg one level above sub/.
            EXPECT_TRUE(QFileInfo(folder.filePath(name)).isFile())
                << programDir.relativeFilePath(path).toStdString() << " names " << name.toStdString()
                << ", which is not installed";
        }
        for (auto match = imported.globalMatch(content); match.hasNext(); ++names) {
            const QString name = match.next().captured(1);
            EXPECT_TRUE(QFileInfo(folder.filePath(name)).isDir())
                << programDir.relativeFilePath(path).toStdString() << " imports " << name.toStdString()
                << ", which is not installed";
        }
    }
    // The loops pass when they find nothing, so these counts fail the test if the search or the
    // patterns stop matching. Main.qml alone is not enough.
    EXPECT_GT(files, 1);
    EXPECT_GT(names, 0);
}

// A PNG's width and height from its header; nullopt when the bytes are no PNG.
std::optional<QSize> pngSize(const std::string& png)
{
    // The 24 bytes are the 8 of the signature, 4 of chunk length, 4 of chunk type, then 4 each for
    // width and height. The size test comes first so that the reads at 16 to 23 stay inside the
    // string.
    if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
        return std::nullopt;
    // PNG stores numbers with the highest byte first: 00 00 01 00 is 256. The cast to uint8_t
    // comes before widening because char may be signed; the 0x80 of a 128 pixel icon would
    // otherwise spread ones over the upper bytes.
    const auto at = [&png](std::size_t offset) {
        return int((std::uint32_t(std::uint8_t(png[offset])) << 24)
            | (std::uint32_t(std::uint8_t(png[offset + 1])) << 16)
            | (std::uint32_t(std::uint8_t(png[offset + 2])) << 8)
            | std::uint32_t(std::uint8_t(png[offset + 3])));
    };
    return QSize(at(16), at(20));
}

TEST_F(InstallTest, TheIconLiesInTheHicolorThemeAtEverySize)
{
    const QString apps = m_tree.path(QStringLiteral("share/icons/hicolor/%1/apps/") + AppId);
    const std::optional<std::string> svg
        = readFile(apps.arg(QStringLiteral("scalable")) + QStringLiteral(".svg"));
    ASSERT_TRUE(svg);
    EXPECT_THAT(*svg, HasSubstr("<svg"));

    for (const int size : { 16, 24, 32, 48, 64, 128, 256 }) {
        // One arg() call fills both places: 48 gives "48x48".
        const QString folder = QStringLiteral("%1x%1").arg(size);
        // A missing file becomes an empty string and then nullopt, which equals no QSize, so a
        // missing icon, a file that is no PNG and a wrong size all fail here.
        EXPECT_EQ(
            pngSize(readFile(apps.arg(folder) + QStringLiteral(".png")).value_or("")), QSize(size, size))
            << folder.toStdString();
    }
}

// The manual page as man reads it: gzip, then roff with "\-" for each dash.
std::string installedManual(const InstalledTree& tree, const char* page = "tarvik-get.1")
{
    // With -dc gzip writes the text to its standard output and leaves the installed file as it is.
    const ProcessResult unzipped = runProcess(QStringLiteral("gzip"),
        { QStringLiteral("-dc"),
            tree.path(QStringLiteral("share/man/man1/") + QLatin1String(page) + u".gz") });
    EXPECT_EQ(unzipped.exitCode, 0) << unzipped.err;
    std::string text = unzipped.out;
    // Erasing the backslash leaves the dash at the same position, and the search goes on from
    // there: "\-\-dir" becomes "-\-dir", then "--dir".
    for (std::size_t at = 0; (at = text.find("\\-", at)) != std::string::npos;)
        text.erase(at, 1);
    return text;
}

TEST_F(InstallTest, TheManualPageIsGzippedRoffForThisVersion)
{
    // One page for each program in bin/.
    const std::pair<const char*, const char*> pages[]
        = { { "tarvik-get.1", ".TH TARVIK-GET 1 " }, { "tarvik.1", ".TH TARVIK 1 " } };
    for (const auto& [page, title] : pages) {
        SCOPED_TRACE(page);
        const std::string manual = installedManual(m_tree, page);

        EXPECT_THAT(manual, StartsWith(title));
        // The closing quote belongs to the match, so a version 1.2 is not found in a page for
        // 1.20.
        EXPECT_THAT(manual, HasSubstr("\"Tarvik " TARVIK_VERSION "\""));
    }
}

TEST_F(InstallTest, TheManualPageDescribesEveryOptionOfTheHelp)
{
    const std::string manual = installedManual(m_tree);
    const std::size_t from = manual.find(".SH OPTIONS");
    ASSERT_NE(from, std::string::npos);
    // The search for the next heading starts one character on, or it would find this one again.
    // When OPTIONS is the last section, find() returns npos and substr() stops at the end of the
    // text. Splitting into words lets the check below compare whole names, so "--directory" does
    // not count as "--dir".
    const QStringList described
        = QString::fromStdString(manual.substr(from, manual.find(".SH", from + 1) - from))
              .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    const ProcessResult help
        = runProcess(m_tree.path(QStringLiteral("bin/tarvik-get")), { QStringLiteral("--help") });
    ASSERT_EQ(help.exitCode, 0) << help.err;

    // Option lines read "  -d, --dir <DIR>  Save the videos...": the names stand before the gap.
    int found = 0;
    for (const QString& line : QString::fromStdString(help.out).split(QLatin1Char('\n'))) {
        if (!line.startsWith(QStringLiteral("  -")))
            continue;
        // For the line above, the part before the double space is "-d, --dir <DIR>". It splits
        // into "-d,", "--dir" and "<DIR>"; the comma is removed, the placeholder is skipped for
        // lack of a dash, and two names are checked.
        for (QString name : line.mid(2).section(QStringLiteral("  "), 0, 0).split(QLatin1Char(' '))) {
            name.remove(QLatin1Char(','));
            if (!name.startsWith(QLatin1Char('-')))
                continue;
            EXPECT_TRUE(described.contains(name)) << name.toStdString() << " is not described in the manual";
            ++found;
        }
    }
    // Fails when the help's layout changes so far that no option line is recognised.
    EXPECT_GT(found, 0) << help.out;
}

TEST_F(InstallTest, TheDesktopEntryPassesItsValidatorAndStartsAnInstalledProgram)
{
    const QString entry
        = m_tree.path(QStringLiteral("share/applications/") + AppId + QStringLiteral(".desktop"));

    const ProcessResult validated = runProcess(QStringLiteral("desktop-file-validate"), { entry });
    EXPECT_EQ(validated.exitCode, 0) << validated.out << validated.err;
    // The validator can print warnings and still exit with 0, so its output must be empty as well.
    EXPECT_EQ(validated.out + validated.err, "");

    const std::string text = readFile(entry).value_or("");
    // The line breaks on both sides pin the whole line: neither "TryExec=tarvik" nor "Exec=tarvik"
    // with arguments matches.
    EXPECT_THAT(text, HasSubstr("\nExec=tarvik\n"));
    EXPECT_THAT(text, HasSubstr("\nIcon=" + AppId.toStdString() + "\n"));
    EXPECT_TRUE(QFileInfo(m_tree.path(QStringLiteral("bin/tarvik"))).isExecutable());
}

TEST_F(InstallTest, TheMetainfoPassesItsValidatorWithTheDesktopEntryBesideIt)
{
    // The tree check also looks for the desktop entry that the metainfo launches.
    const ProcessResult validated = runProcess(QStringLiteral("appstreamcli"),
        { QStringLiteral("validate-tree"), QStringLiteral("--no-net"), m_tree.prefix() });
    EXPECT_EQ(validated.exitCode, 0) << validated.out << validated.err;
    EXPECT_THAT(validated.out, HasSubstr("Validation was successful"));

    const std::string text
        = readFile(m_tree.path(QStringLiteral("share/metainfo/") + AppId + QStringLiteral(".metainfo.xml")))
              .value_or("");
    EXPECT_THAT(text, HasSubstr("<id>" + AppId.toStdString() + "</id>"));
    EXPECT_THAT(
        text, HasSubstr("<launchable type=\"desktop-id\">" + AppId.toStdString() + ".desktop</launchable>"));
    EXPECT_THAT(text, HasSubstr("<release version=\"" TARVIK_VERSION "\""));
}

// Compares against the source tree instead of fetching: what follows "/main/" in an address is
// taken as a path below TARVIK_SOURCE_DIR, so ".../main/docs/a.png" is read from docs/a.png there.
TEST_F(InstallTest, EveryScreenshotOfTheMetainfoIsInTheRepositoryAtItsStatedSize)
{
    const std::string text
        = readFile(m_tree.path(QStringLiteral("share/metainfo/") + AppId + QStringLiteral(".metainfo.xml")))
              .value_or("");
    // Software centres fetch them from the repository's main branch.
    const QRegularExpression image(QStringLiteral(
        "<image type=\"source\" width=\"(\\d+)\" height=\"(\\d+)\">https://[^<]*/main/([^<]+)</image>"));
    int found = 0;
    for (auto match = image.globalMatch(QString::fromStdString(text)); match.hasNext(); ++found) {
        const QRegularExpressionMatch m = match.next();
        const QString file = QStringLiteral(TARVIK_SOURCE_DIR "/") + m.captured(3);
        // A screenshot that is missing or no PNG gives nullopt and fails like one whose stated
        // size is wrong.
        EXPECT_EQ(pngSize(readFile(file).value_or("")), QSize(m.captured(1).toInt(), m.captured(2).toInt()))
            << file.toStdString();
    }
    EXPECT_GT(found, 0) << "the metainfo shows no screenshot";
}

// tarvik-get installed and started through its link in bin/, by a user who cannot write
// the program folder unless the case opens it. No temporary folder can be made, so the
// page fetched last goes where the program keeps it when it has nowhere else.
struct ParseFileCase {
    const char* name;
    bool programFolderWritable;
    // Where the ParseFile must be found: the user's cache folder, or beside the program.
    bool inCache;
};

std::ostream& operator<<(std::ostream& out, const ParseFileCase& c)
{
    return out << c.name;
}

class InstalledTarvikGetTest : public InstallTest, public ::testing::WithParamInterface<ParseFileCase> {
protected:
    QString home() const { return m_home.path(); }

    // The system's environment stays as the base, and the home, config and cache folders are
    // replaced, so the settings of whoever runs the tests play no part. TMPDIR names a folder that
    // the test does not create.
    ProcessResult runInstalled(const QStringList& arguments) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home() + QStringLiteral("/cache"));
        env.insert(QStringLiteral("TMPDIR"), home() + QStringLiteral("/no-such-folder"));
        const auto [program, wrapped]
            = testuser::command(m_tree.path(QStringLiteral("bin/tarvik-get")), arguments);
        return runProcess(program, wrapped, env);
    }

    QTemporaryDir m_home;
    LoopbackServer m_server;
};

TEST_P(InstalledTarvikGetTest, DownloadsAndKeepsTheParseFileWhereTheUserCanWrite)
{
    const ParseFileCase c = GetParam();
    for (const char* folder : { "config", "cache", "videos" })
        ASSERT_TRUE(QDir(home()).mkdir(QString::fromLatin1(folder)));
    ASSERT_TRUE(testuser::handOver(home()));
    // Both modes keep read and search permission, so the program can be started in either case;
    // they differ in whether a file can be created beside it.
    ASSERT_EQ(
        ::chmod(QFile::encodeName(m_tree.programDir()).constData(), c.programFolderWritable ? 0777 : 0555),
        0);

    // The video's link leads back to the loopback server, so page and video both come from the two
    // routes below.
    const std::string page = "<html><a href=\"" + m_server.url("/v/clip.flv") + "\">watch</a></html>";
    m_server.route("GET", "/www.putfile.com/clip", ScriptedResponse::ok(page));
    m_server.route("GET", "/v/clip.flv", ScriptedResponse::ok("flv bytes", "video/x-flv"));
    const std::string address = m_server.url("/www.putfile.com/clip");

    const ProcessResult r = runInstalled(
        { QStringLiteral("--dir"), home() + QStringLiteral("/videos"), QString::fromStdString(address) });

    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The fields are separated by tabs. "9 Bytes" is the length of the body "flv bytes", so the
    // two must change together.
    EXPECT_EQ(r.out, "1\tComplete\tclip.flv\t9 Bytes\t" + address + "\n");
    EXPECT_EQ(readFile(home() + QStringLiteral("/videos/clip.flv")), "flv bytes");

    const QString inCache = home() + QStringLiteral("/cache/tarvik-get/Parse.qpx");
    const QString besideProgram = m_tree.programDir() + QStringLiteral("/Parse.qpx");
    // The file must hold the page, although the video was fetched after it. Checking the other
    // place as well shows that the page was kept once, not in both.
    EXPECT_EQ(readFile(c.inCache ? inCache : besideProgram), page);
    EXPECT_FALSE(QFile::exists(c.inCache ? besideProgram : inCache));
    // The link's folder is not the program's: the program looks through the link.
    EXPECT_FALSE(QFile::exists(m_tree.path(QStringLiteral("bin/Parse.qpx"))));
}

// The cache folder exists in both cases, so "Writable" shows that the program's own folder is
// preferred when it can be written, and "ReadOnly" that the cache takes over when it cannot.
INSTANTIATE_TEST_SUITE_P(ProgramFolder, InstalledTarvikGetTest,
    ::testing::Values(ParseFileCase { "ReadOnly", false, true }, ParseFileCase { "Writable", true, false }),
    [](const ::testing::TestParamInfo<ParseFileCase>& testInfo) { return std::string(testInfo.param.name); });

} // namespace
