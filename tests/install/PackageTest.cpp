// The Debian package: built by CPack from this build, installed by dpkg into a
// throwaway root and removed from it again.

#include "tests/install/InstalledTree.h"
#include "tests/install/ProcessRun.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>

using ::testing::ElementsAreArray;
using ::testing::IsSupersetOf;

namespace fs = std::filesystem;

namespace {

// Where Firefox and Chromium look for the manifests of native messaging hosts (Chromium's a
// link to the package's own copy, which a removal takes away with it).
constexpr const char* systemManifests[] = {
    "/usr/lib/mozilla/native-messaging-hosts/io.github.quillon.tarvik.json",
    "/etc/chromium/native-messaging-hosts/io.github.quillon.tarvik.json",
};
constexpr char chromiumManifest[] = "/usr/share/tarvik/native-messaging-hosts/io.github.quillon.tarvik.json";

// Drops the newline that command line tools print after their answer, so that the text can be
// compared or built into a file name.
QString trimmed(const std::string& text)
{
    return QString::fromStdString(text).trimmed();
}

// Each test packs anew: GoogleTest runs SetUp before every test, on a fixture with its own
// temporary folder, and skips the test body when an ASSERT in SetUp fails. The tests may therefore
// take it that m_deb names an existing file.
class PackageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // With -B CPack writes below the temporary folder, so the package goes away with m_dir.
        const ProcessResult packed = runProcess(QStringLiteral(TARVIK_CPACK_COMMAND),
            { QStringLiteral("--config"), QStringLiteral(TARVIK_BUILD_DIR "/CPackConfig.cmake"),
                QStringLiteral("-B"), m_dir.filePath(QStringLiteral("out")) });
        ASSERT_EQ(packed.exitCode, 0) << packed.out << packed.err;
        // The architecture is part of the package's file name: where dpkg prints amd64, the file
        // looked for ends in _amd64.deb.
        const QString architecture
            = trimmed(runProcess(QStringLiteral("dpkg"), { QStringLiteral("--print-architecture") }).out);
        m_deb = m_dir.filePath(
            QStringLiteral("out/tarvik_" TARVIK_VERSION "_") + architecture + QStringLiteral(".deb"));
        ASSERT_TRUE(QFile::exists(m_deb)) << "no " << m_deb.toStdString() << " in\n" << packed.out;
    }

    // Asked for a single field, dpkg-deb prints the bare value without the field's name, so the
    // trimmed output is the value itself.
    QString field(const QString& name) const
    {
        return trimmed(
            runProcess(QStringLiteral("dpkg-deb"), { QStringLiteral("--field"), m_deb, name }).out);
    }

    // dpkg on a root of its own; its log stays there too.
    ProcessResult dpkg(const QStringList& arguments) const
    {
        // Without --force-not-root dpkg refuses to install or remove for an ordinary user. The
        // caller's arguments hold the action and what it acts on.
        return runProcess(QStringLiteral("dpkg"),
            QStringList { QStringLiteral("--root=") + root(),
                QStringLiteral("--log=") + root() + u"/dpkg.log", QStringLiteral("--force-not-root") }
                + arguments);
    }
    QString root() const { return m_dir.filePath(QStringLiteral("root")); }
    // Lays out the least database that dpkg accepts: the info and updates folders and a status
    // file. Opening the file for writing creates it empty, which means that no package is
    // installed; its folder has to exist first, hence the order of the conditions.
    bool makeRoot() const
    {
        const QString admin = root() + QStringLiteral("/var/lib/dpkg");
        QFile status(admin + QStringLiteral("/status"));
        return QDir().mkpath(admin + QStringLiteral("/info"))
            && QDir().mkpath(admin + QStringLiteral("/updates")) && status.open(QIODevice::WriteOnly);
    }

    QTemporaryDir m_dir;
    QString m_deb;
};

TEST_F(PackageTest, NamesItselfWithThisVersionAndArchitecture)
{
    EXPECT_EQ(field(QStringLiteral("Package")), QStringLiteral("tarvik"));
    EXPECT_EQ(field(QStringLiteral("Version")), QStringLiteral(TARVIK_VERSION));
    EXPECT_EQ(field(QStringLiteral("Architecture")),
        trimmed(runProcess(QStringLiteral("dpkg"), { QStringLiteral("--print-architecture") }).out));
    EXPECT_FALSE(field(QStringLiteral("Maintainer")).isEmpty());
}

TEST_F(PackageTest, DependsOnTheLibrariesItLinksAndOnWhatQtLoadsByName)
{
    std::vector<std::string> names;
    for (const QString& dependency : field(QStringLiteral("Depends")).split(QLatin1Char(',')))
        names.push_back(dependency.trimmed().section(QLatin1Char(' '), 0, 0).toStdString());

    // Found in the programs' links by dpkg-shlibdeps: they show that it ran.
    EXPECT_THAT(names,
        IsSupersetOf({ "libc6", "libstdc++6", "libqt6core6", "libqt6network6", "libcurl4", "libqt6gui6",
            "libqt6widgets6", "libqt6quickwidgets6", "libavformat59", "libavcodec59", "libavutil57",
            "libssl3" }));
    // Loaded by the face at run time, where no link shows them.
    EXPECT_THAT(names,
        IsSupersetOf({ "qml6-module-qtqml", "qml6-module-qtqml-workerscript", "qml6-module-qtquick",
            "qml6-module-qtquick-controls", "qml6-module-qtquick-templates", "qml6-module-qtquick-layouts",
            "qml6-module-qtquick-window", "libqt6svg6", "fonts-inter" }));
}

// What Debian's package checker says of the package: no error and no warning, and no note
// that a program was built without the hardening Debian builds with.
TEST_F(PackageTest, LintianFindsNoErrorNoWarningAndHardenedPrograms)
{
    const ProcessResult checked = runProcess(QStringLiteral("lintian"),
        { QStringLiteral("--display-info"), QStringLiteral("--fail-on"), QStringLiteral("error,warning"),
            QStringLiteral("--tag-display-limit"), QStringLiteral("0"), m_deb });
    ASSERT_NE(checked.exitCode, -1) << "lintian is needed (scripts/install-deps installs it): "
                                    << checked.err;
    EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;
    std::vector<std::string> found;
    for (const QString& line : QString::fromStdString(checked.out).split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("E: ")) || line.startsWith(QStringLiteral("W: "))
            || line.contains(QStringLiteral(" hardening-")))
            found.push_back(line.toStdString());
    }
    EXPECT_THAT(found, ::testing::IsEmpty()) << checked.out << checked.err;
}

// The changelog that the package carries begins with this version, so that a new version
// without its entry fails here.
TEST_F(PackageTest, TheChangelogBeginsWithThisVersion)
{
    const std::optional<std::string> changelog = [] {
        QFile file(QStringLiteral(TARVIK_SOURCE_DIR "/dist/changelog"));
        return file.open(QIODevice::ReadOnly) ? std::optional(file.readLine().toStdString()) : std::nullopt;
    }();
    ASSERT_TRUE(changelog);
    EXPECT_THAT(*changelog, ::testing::StartsWith("tarvik (" TARVIK_VERSION ") "));
}

TEST_F(PackageTest, InstallsWhatTheInstallLaysOutAndRemovesEveryFileOfItsOwn)
{
    ASSERT_TRUE(makeRoot());
    const ProcessResult installed
        = dpkg({ QStringLiteral("--force-depends"), QStringLiteral("--install"), m_deb });
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;

    // Every file and link of the installed tree, under /usr, and nothing else.
    const InstalledTree tree;
    ASSERT_TRUE(tree.ok()) << tree.log();
    std::vector<std::string> expected;
    for (QDirIterator it(
             tree.prefix(), QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();)
        expected.push_back("/usr" + it.next().mid(tree.prefix().size()).toStdString());
    // And the host's manifests where the browsers look, outside any prefix.
    for (const char* manifest : systemManifests)
        expected.emplace_back(manifest);
    expected.emplace_back(chromiumManifest);
    std::vector<std::string> packed;
    for (const QString& path : trimmed(dpkg({ QStringLiteral("--listfiles"), QStringLiteral("tarvik") }).out)
                                   .split(QLatin1Char('\n'))) {
        const QFileInfo file(root() + path);
        if (file.isSymLink() || !file.isDir())
            packed.push_back(path.toStdString());
    }
    std::sort(expected.begin(), expected.end());
    std::sort(packed.begin(), packed.end());
    EXPECT_THAT(packed, ElementsAreArray(expected));

    // The links hold inside the root, and what they reach runs.
    const ProcessResult version
        = runProcess(root() + QStringLiteral("/usr/bin/tarvik-get"), { QStringLiteral("--version") });
    EXPECT_EQ(version.exitCode, 0) << version.err;
    EXPECT_EQ(version.out, "tarvik-get " TARVIK_VERSION "\n");

    const ProcessResult removed = dpkg({ QStringLiteral("--remove"), QStringLiteral("tarvik") });
    ASSERT_EQ(removed.exitCode, 0) << removed.out << removed.err;
    for (const std::string& path : packed) {
        std::error_code ec;
        EXPECT_FALSE(fs::exists(fs::symlink_status(root().toStdString() + path, ec)))
            << path << " stayed behind";
    }
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/usr"))) << "folders stayed behind";
}

TEST_F(PackageTest, PutsTheBrowsersHostWhereEachBrowserLooks)
{
    ASSERT_TRUE(makeRoot());
    const ProcessResult installed
        = dpkg({ QStringLiteral("--force-depends"), QStringLiteral("--install"), m_deb });
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;

    for (const char* manifest : systemManifests) {
        SCOPED_TRACE(manifest);
        // A link is followed inside the root, as the browser follows it in the system.
        const fs::path placed = root().toStdString() + manifest;
        std::error_code error;
        const fs::path linked = fs::read_symlink(placed, error);
        QFile file(QString::fromStdString(error ? placed.string() : root().toStdString() + linked.string()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        EXPECT_EQ(object.value(u"name").toString(), QStringLiteral("io.github.quillon.tarvik"));
        EXPECT_EQ(object.value(u"path").toString(), QStringLiteral("/usr/lib/tarvik/tarvik-host"));
        const bool chromium = QLatin1String(manifest).startsWith(u"/etc/");
        EXPECT_TRUE(object.contains(chromium ? u"allowed_origins" : u"allowed_extensions"));
    }
    const ProcessResult host
        = runProcess(root() + QStringLiteral("/usr/lib/tarvik/tarvik-host"), { QStringLiteral("--version") });
    EXPECT_EQ(host.out, "tarvik-host " TARVIK_VERSION "\n");
    EXPECT_TRUE(
        QFileInfo(root() + QStringLiteral("/usr/share/tarvik/browser/chromium/manifest.json")).isFile());
    EXPECT_TRUE(QFileInfo(root() + QStringLiteral("/usr/share/tarvik/browser/tarvik.xpi")).isFile());
}

} // namespace
