#pragma once

// Who started the host: a browser passes the caller on the command line, Chromium
// the extension's origin ("chrome-extension://ID/") and Firefox the manifest's path
// and then the extension's ID. Only Tarvik's own extension is served.

#include <QString>
#include <QStringList>

namespace browsercaller {

// arguments: the command line after the program's name. True when it names Tarvik's
// extension; why says who called otherwise.
bool isOurExtension(const QStringList& arguments, QString* why);

} // namespace browsercaller
