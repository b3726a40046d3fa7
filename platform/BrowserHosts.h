#pragma once

// Where each browser looks for the manifest of a native messaging host, what
// the manifest of Tarvik's host says, and the registration of it for the
// user's browsers: written for every browser whose folder exists, removed, or
// checked, with a word on browsers in a sandbox that cannot start a host.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace platform::browserhosts {

// The host's name as the extension asks for it, and its manifest's file name with ".json".
inline constexpr char HostName[] = "io.github.quillon.tarvik";
// The extension's ID in Chromium's family (fixed by the key in its manifest) and in Firefox.
inline constexpr char ChromiumExtensionId[] = "mmadjeakaopdejipddodjpcpmfgaenjj";
inline constexpr char FirefoxExtensionId[] = "tarvik@quillon.github.io";
// The host's program, beside the window's.
inline constexpr char HostProgram[] = "tarvik-host";

enum class Family { Chromium, Firefox };

// The origin Chromium passes the host for the extension.
QString chromiumOrigin();

// The manifest that registers the host at hostPath for a browser of family.
QByteArray manifest(Family family, const QString& hostPath);

struct Browser {
    QString name;
    Family family;
    // Below the home folder, or for Chromium's family below the user's configuration folder
    // ($XDG_CONFIG_HOME, ~/.config): the browser's own folder, whose presence says it is used...
    QString folder;
    // ...and the folder in which it looks for the user's host manifests.
    QString manifestFolder;
    // The system-wide folder that a package fills, empty when there is none.
    QString systemFolder;
};
const QList<Browser>& browsers();

// A browser installed in a sandbox, found by its folder below the home folder.
struct SandboxedBrowser {
    QString name;
    QString folder;
    // What it would need to start a host outside its sandbox.
    QString need;
};
const QList<SandboxedBrowser>& sandboxedBrowsers();

// The user's folders that the browsers' folders lie in.
struct UserFolders {
    QString home;
    // The configuration folder; home's ".config" when empty.
    QString config;
};

// What --register-browsers, --unregister-browsers and --check-browsers do for that user. root
// prefixes the system-wide folders (empty: the real ones); tests give both. Each returns one
// line per browser for the user; ok is false when a step failed.
struct Report {
    QStringList lines;
    bool ok = true;
};
Report registerHost(const UserFolders& user, const QString& hostPath);
Report unregisterHost(const UserFolders& user);
Report checkHost(const UserFolders& user, const QString& root = {});

} // namespace platform::browserhosts
