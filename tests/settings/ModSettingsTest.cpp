/*
 * Checks modSettings, which loads and saves the monitoring switch and the download folder and
 * reports them through two callbacks. The fixture records what the callbacks receive, so a test
 * can store raw values, call LoadSettings and compare both the object's state and what it passed
 * on. Changes made afterwards stay in memory until SaveSettings, and the tests look into the store
 * itself to see what was written.
 */
#include "settings/modSettings.h"

#include "settings/DownloadFolderSetting.h"
#include "tests/support/SettingsHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using Write = std::pair<std::string, std::string>;

class ModSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_home.isValid()); }

    QString settingsFile() const { return m_home.file(); }
    void store(const QString& key, const QString& value) const { m_home.store(key, value); }
    QString stored(const QString& key) const { return m_home.stored(key); }

    SettingsHome m_home;
    // Both lists must be declared before m_settings, whose callbacks append to them through this:
    // members are built in order of declaration and destroyed in reverse.
    std::vector<Write> m_writes;
    std::vector<bool> m_monitorCalls;
    modSettings m_settings { [this](const std::string& name, const std::string& value) {
                                m_writes.emplace_back(name, value);
                            },
        [this](bool on) { m_monitorCalls.push_back(on); } };
};

TEST_F(ModSettingsTest, FirstStartMonitorsIntoTheDefaultFolderAndWritesNothing)
{
    m_settings.LoadSettings();

    EXPECT_TRUE(m_settings.MonitorOn());
    // With nothing stored, monitoring counts as on and is reported once.
    EXPECT_EQ(m_monitorCalls, std::vector<bool> { true });
    EXPECT_EQ(m_settings.DownloadFolder(), downloadfolder::defaultFolder());
    EXPECT_FALSE(QFile::exists(settingsFile()));
    // Loading must not create the settings folder either.
    EXPECT_FALSE(QDir(m_home.path()).exists(QStringLiteral("Quillon Tarvik")));
}

TEST_F(ModSettingsTest, LoadPushesTheFourVariablesInOrder)
{
    store(QStringLiteral("URL Mon"), QStringLiteral("False"));
    store(QStringLiteral("Download Dir"), QStringLiteral("/srv/videos"));

    m_settings.LoadSettings();

    // The stored "False" is passed on as "0". The two middle variables are "1" although nothing is
    // stored for them, and the folder comes last, which other tests rely on when they look at
    // m_writes.back().
    const std::vector<Write> expected { { "_root.autoToDownloadList_CB", "0" }, { "_root.Download_CB", "1" },
        { "_root.Convert_CB", "1" }, { "_root.download_dir", "/srv/videos" } };
    EXPECT_EQ(m_writes, expected);
    // Loading with monitoring off makes no call at all, rather than a call with false.
    EXPECT_TRUE(m_monitorCalls.empty());
}

struct TruthCase {
    const char* stored;
    bool monitorOn;
};

// WithParamInterface adds the parameter to the existing fixture; TestWithParam would bring in a
// second ::testing::Test base.
class MonitoringTextTest : public ModSettingsTest, public ::testing::WithParamInterface<TruthCase> { };

TEST_P(MonitoringTextTest, LoadsAsOnOrOff)
{
    store(QStringLiteral("URL Mon"), QString::fromLatin1(GetParam().stored));
    m_settings.LoadSettings();
    EXPECT_EQ(m_settings.MonitorOn(), GetParam().monitorOn);
    EXPECT_EQ(m_monitorCalls.size(), GetParam().monitorOn ? 1u : 0u);
}

// A number is on unless it is zero, so "-2.5" is on and "0.0" off. "True" counts in any letter
// case, and other text is off. An empty text is off too, unlike a missing value, which is on.
INSTANTIATE_TEST_SUITE_P(Texts, MonitoringTextTest,
    ::testing::Values(TruthCase { "True", true }, TruthCase { "tRUE", true }, TruthCase { "FALSE", false },
        TruthCase { "0", false }, TruthCase { "1", true }, TruthCase { "-2.5", true },
        TruthCase { "0.0", false }, TruthCase { "yes", false }, TruthCase { "", false }));

TEST_F(ModSettingsTest, SaveStoresBothValuesAsTheyAreInMemory)
{
    m_settings.LoadSettings();
    m_settings.setMonitorOn(false);
    m_settings.ChooseDownloadFolder(QStringLiteral("/media/usb/clips"));
    m_settings.SaveSettings();

    EXPECT_EQ(stored(QStringLiteral("URL Mon")), QStringLiteral("False"));
    EXPECT_EQ(stored(QStringLiteral("Download Dir")), QStringLiteral("/media/usb/clips"));
    EXPECT_EQ(m_writes.back(), (Write { "_root.download_dir", "/media/usb/clips" }));
}

TEST_F(ModSettingsTest, CancelledFolderChoiceChangesNothing)
{
    store(QStringLiteral("Download Dir"), QStringLiteral("/srv/videos"));
    m_settings.LoadSettings();
    // Drops what loading passed on, so that an empty list afterwards speaks for the cancelled
    // choice alone.
    m_writes.clear();

    m_settings.ChooseDownloadFolder(QString());

    EXPECT_TRUE(m_writes.empty());
    EXPECT_EQ(m_settings.DownloadFolder(), QStringLiteral("/srv/videos"));
    EXPECT_EQ(m_settings.downloadFolder().path(), QStringLiteral("/srv/videos"));
}

TEST_F(ModSettingsTest, FolderStoredEmptyFallsBackToTheDefault)
{
    // CRegister tells a value stored empty from a missing one; for the folder both end in the
    // default.
    store(QStringLiteral("Download Dir"), QString());
    m_settings.LoadSettings();
    EXPECT_EQ(m_settings.DownloadFolder(), downloadfolder::defaultFolder());
}

// The folder the videos go into, for a "Download Dir" as a person may write it; what is
// stored and shown stays as written.
TEST_F(ModSettingsTest, TheFolderIsTakenAsTheUserMeantIt)
{
    const QString home = QDir::homePath();
    const struct {
        const char* written;
        QString folder;
    } cases[] = {
        { "/srv/videos", QStringLiteral("/srv/videos") },
        { "~/vids", home + QStringLiteral("/vids") },
        { "~", home },
        { "~/", home },
        { "reldir", home + QStringLiteral("/reldir") },
        { "reldir/sub", home + QStringLiteral("/reldir/sub") },
        { "/srv/videos\n", QStringLiteral("/srv/videos") },
        { "  ~/vids \r\n", home + QStringLiteral("/vids") },
        { "\t/srv/my videos ", QStringLiteral("/srv/my videos") },
        // Only the home folder's own sign: "~name" is a folder of that name.
        { "~name/x", home + QStringLiteral("/~name/x") },
        { " \n", downloadfolder::defaultFolder() },
    };
    for (const auto& c : cases) {
        const QString written = QString::fromUtf8(c.written);
        SCOPED_TRACE(c.written);
        store(QStringLiteral("Download Dir"), written);
        // Without this, m_writes.back() could be left over from an earlier case.
        m_writes.clear();
        m_settings.LoadSettings();

        EXPECT_EQ(m_settings.downloadFolder().path(), c.folder);
        // Text of blanks alone is checked for its path only, which is the default folder.
        if (!written.trimmed().isEmpty()) {
            EXPECT_EQ(m_settings.DownloadFolder(), written);
            EXPECT_EQ(m_writes.back(), (Write { "_root.download_dir", written.toStdString() }));
            // Loading and saving must give back the text as written, not the path made from it: "
            // ~/vids \r\n" leads to the vids folder in the home folder but is stored again with
            // its blanks and line break.
            m_settings.SaveSettings();
            EXPECT_EQ(stored(QStringLiteral("Download Dir")), written);
        }
    }
}

TEST_F(ModSettingsTest, WebSiteIsEmptyUntilSet)
{
    // webSite is static and needs no LoadSettings. The second call must see the value stored in
    // between, so the first answer may not be kept.
    EXPECT_TRUE(modSettings::webSite().isEmpty());
    store(QStringLiteral("Web Site"), QStringLiteral("https://tarvik.example/"));
    EXPECT_EQ(modSettings::webSite(), QStringLiteral("https://tarvik.example/"));
}

} // namespace
