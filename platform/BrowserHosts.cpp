#include "platform/BrowserHosts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>

namespace platform::browserhosts {

namespace {

QString manifestName()
{
    return QLatin1String(HostName) + QStringLiteral(".json");
}

// Whether the host at path starts and says who it is.
bool hostRuns(const QString& path, QString& why)
{
    const QFileInfo info(path);
    if (!info.isAbsolute()) {
        why = QStringLiteral("its host %1 is no absolute path").arg(path);
        return false;
    }
    if (!info.isFile() || !info.isExecutable()) {
        why = QStringLiteral("its host %1 is missing or cannot be run").arg(path);
        return false;
    }
    QProcess host;
    host.start(path, { QStringLiteral("--version") });
    if (!host.waitForFinished(10000)) {
        host.kill();
        host.waitForFinished();
        why = QStringLiteral("its host %1 does not answer").arg(path);
        return false;
    }
    if (host.exitStatus() != QProcess::NormalExit || host.exitCode() != 0
        || !host.readAllStandardOutput().startsWith(HostProgram)) {
        why = QStringLiteral("its host %1 does not run").arg(path);
        return false;
    }
    return true;
}

// Whether the manifest at path names our host for our extension; why says what is wrong.
bool manifestIsGood(const QString& path, Family family, QString& why)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("%1 cannot be read").arg(path);
        return false;
    }
    const QJsonObject object = QJsonDocument::fromJson(file.read(1 << 20)).object();
    const QJsonArray allowed
        = object.value(family == Family::Chromium ? u"allowed_origins" : u"allowed_extensions").toArray();
    const QString ours = family == Family::Chromium ? chromiumOrigin() : QLatin1String(FirefoxExtensionId);
    if (object.value(u"name").toString() != QLatin1String(HostName) || !allowed.contains(ours)) {
        why = QStringLiteral("it is not a manifest of Tarvik's host for Tarvik's extension");
        return false;
    }
    return hostRuns(object.value(u"path").toString(), why);
}

// The folder that a browser's folders are given below.
QDir baseOf(const Browser& browser, const UserFolders& user)
{
    if (browser.family == Family::Firefox)
        return QDir(user.home);
    return QDir(user.config.isEmpty() ? QDir(user.home).filePath(QStringLiteral(".config")) : user.config);
}

} // namespace

QString chromiumOrigin()
{
    return QStringLiteral("chrome-extension://%1/").arg(QLatin1String(ChromiumExtensionId));
}

QByteArray manifest(Family family, const QString& hostPath)
{
    QJsonObject object {
        { QStringLiteral("name"), QLatin1String(HostName) },
        { QStringLiteral("description"),
            QStringLiteral("Tarvik: takes the videos that the browser hands it") },
        { QStringLiteral("path"), hostPath },
        { QStringLiteral("type"), QStringLiteral("stdio") },
    };
    if (family == Family::Chromium)
        object.insert(QStringLiteral("allowed_origins"), QJsonArray { chromiumOrigin() });
    else
        object.insert(QStringLiteral("allowed_extensions"), QJsonArray { QLatin1String(FirefoxExtensionId) });
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

const QList<Browser>& browsers()
{
    static const QList<Browser> list {
        { QStringLiteral("Firefox"), Family::Firefox, QStringLiteral(".mozilla"),
            QStringLiteral(".mozilla/native-messaging-hosts"),
            QStringLiteral("/usr/lib/mozilla/native-messaging-hosts") },
        { QStringLiteral("Chromium"), Family::Chromium, QStringLiteral("chromium"),
            QStringLiteral("chromium/NativeMessagingHosts"),
            QStringLiteral("/etc/chromium/native-messaging-hosts") },
        { QStringLiteral("Google Chrome"), Family::Chromium, QStringLiteral("google-chrome"),
            QStringLiteral("google-chrome/NativeMessagingHosts"),
            QStringLiteral("/etc/opt/chrome/native-messaging-hosts") },
        { QStringLiteral("Brave"), Family::Chromium, QStringLiteral("BraveSoftware/Brave-Browser"),
            QStringLiteral("BraveSoftware/Brave-Browser/NativeMessagingHosts"), {} },
        { QStringLiteral("Vivaldi"), Family::Chromium, QStringLiteral("vivaldi"),
            QStringLiteral("vivaldi/NativeMessagingHosts"), {} },
        { QStringLiteral("Microsoft Edge"), Family::Chromium, QStringLiteral("microsoft-edge"),
            QStringLiteral("microsoft-edge/NativeMessagingHosts"), {} },
    };
    return list;
}

const QList<SandboxedBrowser>& sandboxedBrowsers()
{
    const QString flatpak = QStringLiteral(
        "a Flatpak cannot start a program outside its sandbox: it would need the permission to talk to "
        "org.freedesktop.Flatpak (flatpak override --user --talk-name=org.freedesktop.Flatpak %1) and a host "
        "manifest inside its sandbox that starts tarvik-host through flatpak-spawn --host");
    const QString snap = QStringLiteral(
        "a Snap cannot start a program outside its confinement: it needs the WebExtensions portal of "
        "xdg-desktop-portal (org.freedesktop.portal.WebExtensions), which %1");
    static const QList<SandboxedBrowser> list {
        { QStringLiteral("Firefox (Flatpak)"), QStringLiteral(".var/app/org.mozilla.firefox"),
            flatpak.arg(QStringLiteral("org.mozilla.firefox")) },
        { QStringLiteral("Chromium (Flatpak)"), QStringLiteral(".var/app/org.chromium.Chromium"),
            flatpak.arg(QStringLiteral("org.chromium.Chromium")) },
        { QStringLiteral("Google Chrome (Flatpak)"), QStringLiteral(".var/app/com.google.Chrome"),
            flatpak.arg(QStringLiteral("com.google.Chrome")) },
        { QStringLiteral("Brave (Flatpak)"), QStringLiteral(".var/app/com.brave.Browser"),
            flatpak.arg(QStringLiteral("com.brave.Browser")) },
        { QStringLiteral("Firefox (Snap)"), QStringLiteral("snap/firefox"),
            snap.arg(QStringLiteral("the Firefox snap asks for when the extension first connects")) },
        { QStringLiteral("Chromium (Snap)"), QStringLiteral("snap/chromium"),
            snap.arg(QStringLiteral("the Chromium snap does not use yet")) },
    };
    return list;
}

Report registerHost(const UserFolders& user, const QString& hostPath)
{
    Report report;
    for (const Browser& browser : browsers()) {
        const QDir base = baseOf(browser, user);
        if (!QFileInfo(base.filePath(browser.folder)).isDir())
            continue;
        const QString folder = base.filePath(browser.manifestFolder);
        const QString path = QDir(folder).filePath(manifestName());
        QSaveFile file(path);
        if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly)
            || file.write(manifest(browser.family, hostPath)) < 0 || !file.commit()) {
            report.lines << QStringLiteral("%1: %2 cannot be written").arg(browser.name, path);
            report.ok = false;
            continue;
        }
        QFile::setPermissions(path,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                | QFileDevice::ReadOther);
        report.lines << QStringLiteral("%1: registered in %2").arg(browser.name, path);
    }
    if (report.lines.isEmpty())
        report.lines << QStringLiteral("No browser found: none of their folders is in %1").arg(user.home);
    return report;
}

Report unregisterHost(const UserFolders& user)
{
    Report report;
    for (const Browser& browser : browsers()) {
        const QDir base = baseOf(browser, user);
        const QString path = QDir(base.filePath(browser.manifestFolder)).filePath(manifestName());
        if (!QFileInfo::exists(path))
            continue;
        if (QFile::remove(path)) {
            report.lines << QStringLiteral("%1: removed %2").arg(browser.name, path);
        } else {
            report.lines << QStringLiteral("%1: %2 cannot be removed").arg(browser.name, path);
            report.ok = false;
        }
    }
    if (report.lines.isEmpty())
        report.lines << QStringLiteral("No browser had Tarvik's host registered for this user");
    return report;
}

Report checkHost(const UserFolders& user, const QString& root)
{
    Report report;
    const QDir homeDir(user.home);
    for (const Browser& browser : browsers()) {
        const QDir base = baseOf(browser, user);
        if (!QFileInfo(base.filePath(browser.folder)).isDir())
            continue;
        QStringList places { QDir(base.filePath(browser.manifestFolder)).filePath(manifestName()) };
        if (!browser.systemFolder.isEmpty())
            places << root + browser.systemFolder + QLatin1Char('/') + manifestName();
        QString found;
        QString why;
        for (const QString& place : places) {
            if (QFileInfo::exists(place)) {
                found = place;
                break;
            }
        }
        if (found.isEmpty()) {
            report.lines << QStringLiteral(
                "%1: no manifest of Tarvik's host; tarvik --register-browsers writes one")
                                .arg(browser.name);
            report.ok = false;
        } else if (!manifestIsGood(found, browser.family, why)) {
            report.lines << QStringLiteral("%1: %2 is in place, but %3").arg(browser.name, found, why);
            report.ok = false;
        } else {
            report.lines << QStringLiteral("%1: %2 is in place and its host runs").arg(browser.name, found);
        }
    }
    for (const SandboxedBrowser& browser : sandboxedBrowsers()) {
        if (QFileInfo(homeDir.filePath(browser.folder)).isDir())
            report.lines << QStringLiteral("%1: %2").arg(browser.name, browser.need);
    }
    if (report.lines.isEmpty())
        report.lines << QStringLiteral("No browser found: none of their folders is in %1").arg(user.home);
    return report;
}

} // namespace platform::browserhosts
