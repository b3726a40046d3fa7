/*
 * Compares the caller named on the command line with the one extension served for that browser
 * family, and words the refusal otherwise.
 */
#include "host/BrowserCaller.h"

#include "platform/BrowserHosts.h"

namespace browsercaller {

bool isOurExtension(const QStringList& arguments, QString* why)
{
    namespace hosts = platform::browserhosts;
    QString caller;
    if (!arguments.isEmpty() && arguments.front().startsWith(u"chrome-extension://")) {
        caller = arguments.front();
        if (caller == hosts::chromiumOrigin())
            return true;
    } else if (arguments.size() >= 2) {
        // A lone argument without the origin prefix does not get here, so caller stays empty and
        // the first text below is given.
        caller = arguments.at(1);
        if (caller == QLatin1String(hosts::FirefoxExtensionId))
            return true;
    }
    if (why) {
        *why = caller.isEmpty()
            ? QStringLiteral("the host was started by no browser's extension")
            : QStringLiteral("the host serves Tarvik's extension only, not %1").arg(caller.left(128));
    }
    return false;
}

} // namespace browsercaller
