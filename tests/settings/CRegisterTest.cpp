/*
 * Checks CRegister, which saves, reads and deletes values by root, key path and name, against the
 * settings files this leaves on disk. The fixture points QSettings at a temporary home before each
 * test. The tests then go through m_reg on one side and look at or write the file directly on the
 * other, so the file's layout is checked along with the round trip.
 */
#include "settings/CRegister.h"

#include "settings/DownloadFolderSetting.h"
#include "settings/SettingsTable.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString Section = QString::fromLatin1(settingstable::Section);
const QString DownloadDir = QStringLiteral("Download Dir");
constexpr auto User = CRegister::RootKey::CurrentUser;

// Every settings file of the test lives in a temporary home of its own.
class CRegisterTest : public ::testing::Test {
protected:
    // A failed ASSERT in here keeps the test body from running. m_reg is already built at this
    // point, so the tests count on CRegister looking up the paths at each call and not once when
    // it is made.
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        ASSERT_TRUE(QDir(m_home.path()).mkpath(QStringLiteral("user")));
        ASSERT_TRUE(QDir(m_home.path()).mkpath(QStringLiteral("system")));
        // setPath holds for the whole process, but only for QSettings objects made after it, so it
        // must come before the first call on m_reg. The paths stay set when a test ends; the next
        // SetUp replaces them.
        for (auto format : { QSettings::NativeFormat, QSettings::IniFormat }) {
            QSettings::setPath(format, QSettings::UserScope, userPath());
            QSettings::setPath(format, QSettings::SystemScope, m_home.filePath(QStringLiteral("system")));
        }
    }

    QString userPath() const { return m_home.filePath(QStringLiteral("user")); }
    QString settingsFile() const { return userPath() + QStringLiteral("/Quillon Tarvik/Settings.conf"); }

    // An ASSERT leaves only this helper, so the calling test goes on after a failure here. The
    // file closes when the function returns, which puts the text on disk before the test reads it.
    void writeSettingsFile(const QByteArray& text) const
    {
        ASSERT_TRUE(QDir().mkpath(userPath() + QStringLiteral("/Quillon Tarvik")));
        QFile file(settingsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Declared before m_reg and so destroyed after it; the folder is removed with this object.
    QTemporaryDir m_home;
    CRegister m_reg;
};

TEST_F(CRegisterTest, SavedValueLandsInTheSettingsFileUnderItsOwnName)
{
    // Comma, backslash, brackets, equals sign and an accented letter could each be altered by the
    // ini format if they were not escaped.
    const QString folder = QStringLiteral("/home/anna/My Videos, new \\ old [1] = caf\u00e9");
    ASSERT_TRUE(m_reg.REGSaveSetting(User, Section, DownloadDir, folder));

    ASSERT_TRUE(QFile::exists(settingsFile()));
    QSettings raw(settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(raw.value(QStringLiteral("Download Dir")).toString(), folder);
    // The full key list shows that saving adds no entry beside the one asked for.
    EXPECT_EQ(raw.allKeys(), QStringList { QStringLiteral("Download Dir") });
    EXPECT_EQ(m_reg.REGGetSetting(User, Section, DownloadDir, QStringLiteral("dflt")), folder);
}

TEST_F(CRegisterTest, ReadingAMissingValueGivesTheDefaultAndWritesNothing)
{
    EXPECT_EQ(
        m_reg.REGGetSetting(User, Section, DownloadDir, QStringLiteral("dflt")), QStringLiteral("dflt"));
    EXPECT_FALSE(QFile::exists(settingsFile()));
    // Not even the folder that would hold the file may appear through reading.
    EXPECT_FALSE(QFile::exists(userPath() + QStringLiteral("/Quillon Tarvik")));

    // Now a file exists, and a value it does not hold must still give the default.
    ASSERT_TRUE(m_reg.REGSaveSetting(User, Section, QStringLiteral("URL Mon"), QStringLiteral("True")));
    EXPECT_EQ(
        m_reg.REGGetSetting(User, Section, DownloadDir, QStringLiteral("dflt")), QStringLiteral("dflt"));
}

TEST_F(CRegisterTest, ReadsValuesWrittenIntoTheFileByOthers)
{
    struct Case {
        const char* line;
        const char* expected;
    };
    // These are lines as they stand in the file, where %20 is a blank in a key. QSettings hands an
    // unquoted comma back as a list of strings, so "/a, b" has to be joined to one text again. The
    // quoted path reaches the file as "C:\\Videos" and is read as C:\Videos.
    const Case cases[] = {
        { "Download%20Dir=/srv/videos", "/srv/videos" },
        { "Download%20Dir=", "" }, // stored empty: not the default
        { "Download%20Dir=@Invalid()", "dflt" }, // no data at all
        { "Download%20Dir=/a, b", "/a, b" }, // unquoted commas
        { "Download%20Dir=\"C:\\\\Videos\"", "C:\\Videos" },
        { "URL%20Mon=true", "dflt" },
    };
    for (const Case& c : cases) {
        QFile::remove(settingsFile());
        // The ini format of QSettings keeps keys without a group under [General], so each line is
        // read as a value of the top key.
        writeSettingsFile(QByteArray("[General]\n") + c.line + "\n");
        EXPECT_EQ(m_reg.REGGetSetting(User, Section, DownloadDir, QStringLiteral("dflt")),
            QString::fromUtf8(c.expected))
            << c.line;
    }
}

TEST_F(CRegisterTest, OneLeadingAndOneTrailingBackslashOfTheKeyPathAreIgnored)
{
    ASSERT_TRUE(m_reg.REGSaveSetting(User, Section, DownloadDir, QStringLiteral("/v")));
    struct Case {
        QString path;
        QString expected;
    };
    const Case cases[] = {
        { QStringLiteral("\\Software\\Quillon Tarvik\\Settings\\"), QStringLiteral("/v") },
        { QStringLiteral("\\Software\\Quillon Tarvik\\Settings"), QStringLiteral("/v") },
        { QStringLiteral("Software\\Quillon Tarvik\\Settings\\"), QStringLiteral("/v") },
        // Two backslashes keep one: a key with an empty name, which does not exist.
        { QStringLiteral("\\\\Software\\Quillon Tarvik\\Settings"), QStringLiteral("dflt") },
        { QStringLiteral("Software\\Quillon Tarvik\\Settings\\\\"), QStringLiteral("dflt") },
        { QStringLiteral("Software\\Quillon Tarvik\\Other"), QStringLiteral("dflt") },
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_reg.REGGetSetting(User, c.path, DownloadDir, QStringLiteral("dflt")), c.expected)
            << c.path.toStdString();

    // Saving under such a path has to fail as well, and the value under the real key stays as it
    // was.
    EXPECT_FALSE(m_reg.REGSaveSetting(
        User, QStringLiteral("\\\\Software\\Quillon Tarvik\\Settings"), DownloadDir, QStringLiteral("/w")));
    EXPECT_EQ(m_reg.REGGetSetting(User, Section, DownloadDir, QString()), QStringLiteral("/v"));
}

TEST_F(CRegisterTest, StarNamesTheDefaultValueOfTheKey)
{
    ASSERT_TRUE(m_reg.REGSaveSetting(User, Section, QStringLiteral("*"), QStringLiteral("unnamed")));
    ASSERT_TRUE(m_reg.REGSaveSetting(User, Section, DownloadDir, QStringLiteral("/v")));

    EXPECT_EQ(m_reg.REGGetSetting(User, Section, QStringLiteral("*"), QString()), QStringLiteral("unnamed"));
    EXPECT_EQ(m_reg.REGGetSetting(User, Section, DownloadDir, QString()), QStringLiteral("/v"));
    // The unnamed value does not stand in for names that are missing.
    EXPECT_EQ(m_reg.REGGetSetting(User, Section, QStringLiteral("other"), QStringLiteral("dflt")),
        QStringLiteral("dflt"));
}

TEST_F(CRegisterTest, DeeperKeysAreGroupsOfTheSameFile)
{
    // A level below Section turns into a group: "Left Edge" under Window is stored as "Window/Left
    // Edge" in the same file.
    const QString window = Section + QStringLiteral("\\Window");
    ASSERT_TRUE(m_reg.REGSaveSetting(User, window, QStringLiteral("Left Edge"), QStringLiteral("12")));

    QSettings raw(settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(raw.value(QStringLiteral("Window/Left Edge")).toString(), QStringLiteral("12"));
    // A value in a deeper key must not show up in the key above it.
    EXPECT_EQ(m_reg.REGGetSetting(User, Section, QStringLiteral("Left Edge"), QStringLiteral("dflt")),
        QStringLiteral("dflt"));
    EXPECT_EQ(
        m_reg.REGGetSetting(User, window, QStringLiteral("Left Edge"), QString()), QStringLiteral("12"));
}

TEST_F(CRegisterTest, EachRootKeepsItsOwnValues)
{
    constexpr auto Machine = CRegister::RootKey::LocalMachine;
    ASSERT_TRUE(m_reg.REGSaveSetting(Machine, Section, DownloadDir, QStringLiteral("/machine")));

    // QSettings by itself falls back from the user's settings to the system's. Getting the default
    // here shows that this fallback does not reach callers of CRegister.
    EXPECT_EQ(
        m_reg.REGGetSetting(User, Section, DownloadDir, QStringLiteral("dflt")), QStringLiteral("dflt"));
    EXPECT_EQ(m_reg.REGGetSetting(Machine, Section, DownloadDir, QString()), QStringLiteral("/machine"));
    EXPECT_FALSE(QFile::exists(settingsFile()));
}

TEST_F(CRegisterTest, SaveReportsAPlaceThatCannotBeWritten)
{
    // A plain file takes the place of the settings folder, so no folder can be made below it,
    // whatever rights the test runs with.
    QFile blocker(m_home.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    for (auto format : { QSettings::NativeFormat, QSettings::IniFormat })
        QSettings::setPath(format, QSettings::UserScope, blocker.fileName());

    EXPECT_FALSE(m_reg.REGSaveSetting(User, Section, DownloadDir, QStringLiteral("/v")));
    EXPECT_EQ(
        m_reg.REGGetSetting(User, Section, DownloadDir, QStringLiteral("dflt")), QStringLiteral("dflt"));
}

TEST_F(CRegisterTest, DeletesAValueOrTheWholeKey)
{
    ASSERT_TRUE(m_reg.REGSaveSetting(User, Section, DownloadDir, QStringLiteral("/v")));
    ASSERT_TRUE(m_reg.REGSaveSetting(User, Section, QStringLiteral("URL Mon"), QStringLiteral("False")));

    EXPECT_TRUE(m_reg.REGDeleteSetting(User, Section, DownloadDir));
    // The second delete finds nothing and says so; false means here that there was nothing to
    // delete.
    EXPECT_FALSE(m_reg.REGDeleteSetting(User, Section, DownloadDir));
    EXPECT_EQ(
        m_reg.REGGetSetting(User, Section, DownloadDir, QStringLiteral("dflt")), QStringLiteral("dflt"));
    EXPECT_EQ(
        m_reg.REGGetSetting(User, Section, QStringLiteral("URL Mon"), QString()), QStringLiteral("False"));

    // An empty name deletes the key itself with its values. Deleting Window must leave the values
    // of the key above it alone.
    const QString window = Section + QStringLiteral("\\Window");
    ASSERT_TRUE(m_reg.REGSaveSetting(User, window, QStringLiteral("Left"), QStringLiteral("1")));
    EXPECT_TRUE(m_reg.REGDeleteSetting(User, window, QString()));
    EXPECT_EQ(m_reg.REGGetSetting(User, window, QStringLiteral("Left"), QStringLiteral("dflt")),
        QStringLiteral("dflt"));
    EXPECT_EQ(
        m_reg.REGGetSetting(User, Section, QStringLiteral("URL Mon"), QString()), QStringLiteral("False"));

    // Deleting the top key takes the settings file with it, so a second try has no key to find.
    EXPECT_TRUE(m_reg.REGDeleteSetting(User, Section, QString()));
    EXPECT_FALSE(QFile::exists(settingsFile()));
    EXPECT_FALSE(m_reg.REGDeleteSetting(User, Section, QString()));
}

TEST_F(CRegisterTest, DownloadFolderDefaultsToAFolderInTheHomeFolder)
{
    EXPECT_EQ(downloadfolder::load(m_reg), QDir::homePath() + QStringLiteral("/Downloaded Videos"));
    // Asking for the default folder must not store it.
    EXPECT_FALSE(QFile::exists(settingsFile()));

    ASSERT_TRUE(m_reg.REGSaveSetting(User, Section, DownloadDir, QStringLiteral("/srv/My Videos")));
    EXPECT_EQ(downloadfolder::load(m_reg), QStringLiteral("/srv/My Videos"));
}

} // namespace
