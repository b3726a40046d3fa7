/*
 * Lets a test run by root start programs as user 65534: handOver gives that user a tree, and
 * command puts setpriv in front. For other users neither changes anything.
 */
#include "tests/install/TestUser.h"

#include <QFile>
#include <filesystem>
#include <unistd.h>

namespace testuser {

namespace {
constexpr uid_t Nobody = 65534;
}

bool isOther()
{
    return ::geteuid() == 0;
}

bool handOver(const QString& path)
{
    if (!isOther())
        return true;
    namespace fs = std::filesystem;
    const fs::path root = QFile::encodeName(path).toStdString();
    // The walk below lists only what lies under root, so root itself goes first. lchown changes a
    // link, not its target.
    if (::lchown(root.c_str(), Nobody, Nobody) != 0)
        return false;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (::lchown(it->path().c_str(), Nobody, Nobody) != 0)
            return false;
    }
    return !ec;
}

std::pair<QString, QStringList> command(const QString& program, const QStringList& arguments)
{
    if (!isOther())
        return { program, arguments };
    return { QStringLiteral("setpriv"),
        QStringList { QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
            QStringLiteral("--clear-groups"), QStringLiteral("--"), program }
            + arguments };
}

} // namespace testuser
