/*
 * Checks how stored setting texts become the values that a queue works with, and how a configured
 * queue finds its folder. The settings tests fill m_home first and then read it through a new
 * CRegister, so the store has to be complete before fromSettings is called. The last test passes
 * the settings by: it configures a DownloadQueue by hand and then changes the folder's owner.
 */
#include "queue/QueueConfig.h"

#include "queue/DownloadQueue.h"
#include "settings/CRegister.h"
#include "settings/DownloadFolderSetting.h"
#include "tests/support/RecordingScreen.h"
#include "tests/support/SettingsHome.h"
#include "transfer/http/SpeedLimit.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

class QueueConfigTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_home.isValid()); }

    void store(const std::map<QString, QString>& values) const
    {
        // Emptied first, so that a name left out of values counts as not stored and gets its
        // default.
        m_home.clear();
        for (const auto& [name, value] : values)
            m_home.store(name, value);
    }

    SettingsHome m_home;
};

} // namespace

TEST_F(QueueConfigTest, NothingStoredGivesTheDefaults)
{
    const QueueConfig config = QueueConfig::fromSettings(CRegister());
    EXPECT_EQ(config.connections, 8);
    EXPECT_EQ(config.simultaneous, 1);
    // A limit object exists even when no limit is stored, whereas a missing height limit is an
    // empty optional.
    ASSERT_NE(config.speedLimit, nullptr);
    EXPECT_EQ(config.speedLimit->rate(), 0);
    EXPECT_EQ(config.streamHeightLimit, std::nullopt);
    EXPECT_FALSE(config.anySite);
    EXPECT_EQ(config.userAgent, "");
    EXPECT_EQ(config.proxy.kind(), ProxyChoice::Kind::Direct);
    EXPECT_TRUE(config.proxySettingRead);
    EXPECT_TRUE(config.trashReplaced);
    EXPECT_TRUE(config.continueParts);
    EXPECT_EQ(config.folder, nullptr);
}

TEST_F(QueueConfigTest, EveryStoredSettingOfTheQueueIsRead)
{
    store({ { QStringLiteral("Connections"), QStringLiteral("3") },
        { QStringLiteral("Speed Limit"), QStringLiteral("40") },
        { QStringLiteral("Quality"), QStringLiteral("720p") },
        { QStringLiteral("Any Site"), QStringLiteral("True") },
        { QStringLiteral("User Agent"), QStringLiteral("Agent/2") },
        { QStringLiteral("Proxy"), QStringLiteral("socks5h://127.0.0.1:1080") },
        { QStringLiteral("Simultaneous Downloads"), QStringLiteral("4") } });
    const QueueConfig config = QueueConfig::fromSettings(CRegister());
    EXPECT_EQ(config.connections, 3);
    EXPECT_EQ(config.simultaneous, 4);
    // The stored number counts units of 1024: "40" becomes a rate of 40960.
    EXPECT_EQ(config.speedLimit->rate(), 40 * 1024);
    EXPECT_EQ(config.streamHeightLimit, 720);
    EXPECT_TRUE(config.anySite);
    EXPECT_EQ(config.userAgent, "Agent/2");
    EXPECT_EQ(config.proxy.kind(), ProxyChoice::Kind::Address);
    EXPECT_TRUE(config.proxySettingRead);
}

TEST_F(QueueConfigTest, AProxySettingThatNamesNoProxyConnectsDirectlyAndSaysSo)
{
    store({ { QStringLiteral("Proxy"), QStringLiteral("ftp://proxy.example:21") } });
    const QueueConfig config = QueueConfig::fromSettings(CRegister());
    // Direct is also the result when no proxy is stored, so the kind alone cannot tell the two
    // apart; this flag does.
    EXPECT_FALSE(config.proxySettingRead);
    EXPECT_EQ(config.proxy.kind(), ProxyChoice::Kind::Direct);
}

// The runner keeps no copy of the folder: a folder chosen after the queue was set up is the
// one its files go to.
TEST_F(QueueConfigTest, TheRunnerAsksTheFolderOwnerAtEveryUse)
{
    // Declared before the queue and so destroyed after it: the queue is handed a reference to the
    // screen made here.
    std::unique_ptr<RecordingScreen> screen;
    DownloadQueue queue(m_home.filePath(QStringLiteral("Parse.qpx")).toStdString(),
        [&screen](DownloadList& list, Download&) -> QueueScreen& {
            screen = std::make_unique<RecordingScreen>(list);
            return *screen;
        });
    DownloadFolderSetting folder;
    folder.setWritten(QStringLiteral("/srv/first"));
    QueueConfig config;
    config.folder = &folder;
    queue.configure(config);
    EXPECT_EQ(queue.runner().localPath("a.mp4"), "/srv/first/a.mp4");

    // There is no second configure call. The queue was given a pointer to the owner, so the next
    // question already gets the new folder.
    folder.setWritten(QStringLiteral("/srv/second"));
    EXPECT_EQ(queue.runner().DownloadFolder(), "/srv/second");
    EXPECT_EQ(queue.runner().localPath("a.mp4"), "/srv/second/a.mp4");
}
