// The extension and the host name each other in both browsers' terms: the host's name,
// Firefox's extension ID, and Chromium's ID, which follows from the key in its manifest.

#include "platform/BrowserHosts.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace hosts = platform::browserhosts;

namespace {

// The expectation is not a fatal one, as those cannot be used in a function that returns a value.
// A file that does not open marks the test as failed and yields no bytes.
QByteArray sourceFile(const char* relative)
{
    QFile file(QStringLiteral(TARVIK_SOURCE_DIR "/") + QLatin1String(relative));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relative;
    return file.readAll();
}

// Text that is not a JSON object gives an empty object, whose values all read as empty.
QJsonObject manifest(const char* relative)
{
    return QJsonDocument::fromJson(sourceFile(relative)).object();
}

TEST(ExtensionManifests, ChromiumsIdIsTheOneThatItsKeyGives)
{
    // The hash is taken over the decoded key, not over its base64 text.
    const QByteArray key = QByteArray::fromBase64(
        manifest("browser/manifest.chromium.json").value(u"key").toString().toLatin1());
    // Without this, a missing key would still be hashed and give an ID that merely looks wrong.
    ASSERT_FALSE(key.isEmpty());
    // Chromium's ID: the first 16 bytes of the key's SHA-256, each hex digit written as a to p.
    const QByteArray hex = QCryptographicHash::hash(key, QCryptographicHash::Sha256).left(16).toHex();
    QString id;
    // The byte 0x3f is "3f" in hex: 3 gives d and 15 gives p. Sixteen bytes thus give 32 letters.
    for (const char digit : hex)
        id += QChar(u'a' + QByteArray(1, digit).toInt(nullptr, 16));
    EXPECT_EQ(id, QLatin1String(hosts::ChromiumExtensionId));
}

TEST(ExtensionManifests, FirefoxsIdAndTheHostsNameAreTheHostsOwn)
{
    const QJsonObject firefox = manifest("browser/manifest.firefox.json");
    EXPECT_EQ(firefox.value(u"browser_specific_settings")
                  .toObject()
                  .value(u"gecko")
                  .toObject()
                  .value(u"id")
                  .toString(),
        QLatin1String(hosts::FirefoxExtensionId));
    // The script is searched as plain text, so the declaration must keep exactly this spacing and
    // these double quotes.
    const QByteArray line = QByteArray("const hostName = \"") + hosts::HostName + '"';
    EXPECT_TRUE(sourceFile("browser/background.js").contains(line));
}

TEST(ExtensionManifests, TheTwoManifestsDifferOnlyWhereTheBrowsersDo)
{
    QJsonObject chromium = manifest("browser/manifest.chromium.json");
    QJsonObject firefox = manifest("browser/manifest.firefox.json");
    // Whatever is not removed here must be equal in both manifests, whatever its order in the
    // file. A new entry for one browser alone has to be removed here too.
    chromium.remove(QStringLiteral("key"));
    chromium.remove(QStringLiteral("background"));
    firefox.remove(QStringLiteral("browser_specific_settings"));
    firefox.remove(QStringLiteral("background"));
    EXPECT_EQ(chromium, firefox);
    // Looking at one manifest is enough once both are known to be equal.
    EXPECT_EQ(chromium.value(u"commands")
                  .toObject()
                  .value(u"_execute_action")
                  .toObject()
                  .value(u"suggested_key")
                  .toObject()
                  .value(u"default")
                  .toString(),
        QStringLiteral("Alt+Shift+Y"));
}

} // namespace
