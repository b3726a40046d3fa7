// The registration of the browsers' host for a user: written for the browsers whose
// folders exist, checked against the host it names, removed again; and the word on
// browsers in a sandbox.

#include "platform/BrowserHosts.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace hosts = platform::browserhosts;
using ::testing::HasSubstr;

namespace {

// Two temporary folders stand in for the user's home and for the root of the system, so neither
// the user's own browsers nor manifests installed on the machine can sway a result. The root stays
// empty unless a test fills it.
class BrowserHostsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid() && m_root.isValid());
        // The path of the host program is compiled in. The checks run the host that a manifest
        // names, so it must be built before these tests run.
        m_host = QStringLiteral(TARVIK_HOST);
    }
    // A failed assertion leaves only this helper, not the test that called it: the test is marked
    // as failed and goes on.
    void makeFolder(const QString& relative) { ASSERT_TRUE(QDir(m_home.path()).mkpath(relative)); }
    QString homePath(const QString& relative) const { return QDir(m_home.path()).filePath(relative); }
    // Built afresh on each call, so a test that wants another configuration folder sets m_config
    // first. Left empty, it means .config in the home, on which the test of wrong manifests
    // relies.
    hosts::UserFolders user() const { return { m_home.path(), m_config }; }
    // One string of all lines lets a test look for a phrase without knowing which browser's line
    // comes first.
    static std::string joined(const hosts::Report& report) { return report.lines.join(u'\n').toStdString(); }

    QTemporaryDir m_home;
    QTemporaryDir m_root;
    QString m_host;
    // Chromium's family keeps its folders in the configuration folder, wherever it is.
    QString m_config;
};

TEST_F(BrowserHostsTest, RegistrationWritesAManifestForEachBrowserFoundAndTheCheckFindsItsHostRunning)
{
    // The configuration folder is moved away from .config, so that the Vivaldi folder made below
    // lies where nothing should look for it.
    m_config = homePath(QStringLiteral("settings"));
    makeFolder(QStringLiteral(".mozilla/firefox"));
    makeFolder(QStringLiteral("settings/chromium/Default"));
    makeFolder(QStringLiteral("settings/BraveSoftware/Brave-Browser"));
    makeFolder(QStringLiteral(".config/vivaldi"));

    // Firefox, Chromium and Brave are found, which gives the three lines expected here and again
    // from the check and the removal.
    const hosts::Report registered = hosts::registerHost(user(), m_host);

    EXPECT_TRUE(registered.ok) << joined(registered);
    EXPECT_EQ(registered.lines.size(), 3);
    EXPECT_FALSE(QFileInfo::exists(homePath(QStringLiteral(".config/vivaldi/NativeMessagingHosts"))))
        << "a folder outside the configuration folder is no browser's";
    // Only the profile folder was made above, so the registration has to make NativeMessagingHosts
    // itself.
    QFile chromium(
        homePath(QStringLiteral("settings/chromium/NativeMessagingHosts/io.github.quillon.tarvik.json")));
    ASSERT_TRUE(chromium.open(QIODevice::ReadOnly));
    const QJsonObject manifest = QJsonDocument::fromJson(chromium.readAll()).object();
    EXPECT_EQ(manifest.value(u"path").toString(), m_host);
    EXPECT_EQ(manifest.value(u"type").toString(), QStringLiteral("stdio"));
    // Chromium's family names the extension as an origin, with scheme and closing slash, where
    // Firefox's manifest below has the bare ID under another key.
    EXPECT_EQ(manifest.value(u"allowed_origins").toArray(),
        QJsonArray { QStringLiteral("chrome-extension://mmadjeakaopdejipddodjpcpmfgaenjj/") });
    // Firefox's manifest lies beside its profiles in .mozilla and does not follow the
    // configuration folder.
    QFile firefox(homePath(QStringLiteral(".mozilla/native-messaging-hosts/io.github.quillon.tarvik.json")));
    ASSERT_TRUE(firefox.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(firefox.readAll()).object().value(u"allowed_extensions").toArray(),
        QJsonArray { QStringLiteral("tarvik@quillon.github.io") });
    EXPECT_FALSE(QFileInfo::exists(homePath(QStringLiteral(".config/google-chrome"))))
        << "no browser is made up";

    // With an empty root, only the manifests just written in the home can make this check succeed.
    const hosts::Report checked = hosts::checkHost(user(), m_root.path());

    EXPECT_TRUE(checked.ok) << joined(checked);
    EXPECT_EQ(checked.lines.size(), 3);
    EXPECT_THAT(joined(checked), HasSubstr("Brave: "));
    EXPECT_THAT(joined(checked), HasSubstr("is in place and its host runs"));

    const hosts::Report removed = hosts::unregisterHost(user());
    EXPECT_TRUE(removed.ok);
    EXPECT_EQ(removed.lines.size(), 3);
    // The browsers' folders are still there after the removal, so the check finds the same
    // browsers and misses their manifests, which is another answer than finding no browser.
    const hosts::Report after = hosts::checkHost(user(), m_root.path());
    EXPECT_FALSE(after.ok);
    EXPECT_THAT(
        joined(after), HasSubstr("Firefox: no manifest of Tarvik's host; tarvik --register-browsers"));
}

TEST_F(BrowserHostsTest, TheCheckSaysWhatIsWrongWithAManifestInPlace)
{
    struct Case {
        const char* what;
        QByteArray manifest;
        const char* says;
    };
    // Except for the garbage, the manifests come from the same function as good ones, so each
    // differs from a good one in a single point. /bin/false exists and can be run, so it gets past
    // the test for a missing host and fails only when it is started.
    const std::vector<Case> cases {
        { "a host that is gone",
            hosts::manifest(hosts::Family::Chromium, m_home.path() + QStringLiteral("/gone")),
            "is missing or cannot be run" },
        { "a host that is some other program",
            hosts::manifest(hosts::Family::Chromium, QStringLiteral("/bin/false")), "does not run" },
        { "a manifest for Firefox's extension", hosts::manifest(hosts::Family::Firefox, m_host),
            "not a manifest of Tarvik's host" },
        { "no manifest at all", "garbage", "not a manifest of Tarvik's host" },
    };
    makeFolder(QStringLiteral(".config/chromium/NativeMessagingHosts"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile file(
            homePath(QStringLiteral(".config/chromium/NativeMessagingHosts/io.github.quillon.tarvik.json")));
        // Each case replaces the manifest of the one before; without truncation the short
        // "garbage" would keep the tail of a longer manifest.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.manifest);
        // Closed before the check, which opens the file by itself and would otherwise miss bytes
        // still in the buffer.
        file.close();

        const hosts::Report checked = hosts::checkHost(user(), m_root.path());

        EXPECT_FALSE(checked.ok);
        EXPECT_THAT(joined(checked), HasSubstr(c.says));
    }
}

TEST_F(BrowserHostsTest, ASystemWideManifestCountsAndASandboxedBrowserIsToldWhatItNeeds)
{
    // Nothing is registered in the home, so the good result below can only come from the file
    // under the root.
    makeFolder(QStringLiteral(".mozilla"));
    makeFolder(QStringLiteral(".var/app/org.mozilla.firefox"));
    makeFolder(QStringLiteral("snap/chromium"));
    // Paths under the root are the system's absolute ones without their leading slash.
    ASSERT_TRUE(QDir(m_root.path()).mkpath(QStringLiteral("usr/lib/mozilla/native-messaging-hosts")));
    QFile system(m_root.filePath(
        QStringLiteral("usr/lib/mozilla/native-messaging-hosts/io.github.quillon.tarvik.json")));
    ASSERT_TRUE(system.open(QIODevice::WriteOnly));
    system.write(hosts::manifest(hosts::Family::Firefox, m_host));
    system.close();

    const hosts::Report checked = hosts::checkHost(user(), m_root.path());

    // The sandboxed browsers get advice in the report but do not turn its result into a failure.
    EXPECT_TRUE(checked.ok) << joined(checked);
    EXPECT_THAT(joined(checked),
        HasSubstr("usr/lib/mozilla/native-messaging-hosts/io.github.quillon.tarvik.json is in place"));
    EXPECT_THAT(joined(checked), HasSubstr("Firefox (Flatpak): a Flatpak cannot start"));
    EXPECT_THAT(joined(checked), HasSubstr("--talk-name=org.freedesktop.Flatpak org.mozilla.firefox"));
    EXPECT_THAT(joined(checked), HasSubstr("Chromium (Snap): a Snap cannot start"));
    EXPECT_THAT(joined(checked), HasSubstr("org.freedesktop.portal.WebExtensions"));
}

TEST_F(BrowserHostsTest, NoBrowserFoundIsSaid)
{
    // The home is empty here, and both calls have to say so instead of returning a report without
    // lines.
    EXPECT_THAT(joined(hosts::registerHost(user(), m_host)), HasSubstr("No browser found"));
    EXPECT_THAT(joined(hosts::checkHost(user(), m_root.path())), HasSubstr("No browser found"));
}

} // namespace
