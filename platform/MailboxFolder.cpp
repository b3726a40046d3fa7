#include "platform/MailboxFolder.h"

#include "platform/MailboxLog.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {
std::optional<QString> refuse(QString* why, const QString& reason)
{
    qCWarning(lcMailbox).noquote() << reason;
    if (why)
        *why = reason;
    return std::nullopt;
}
} // namespace

std::optional<QString> privateFolder(const QString& folder, QString* why)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return refuse(why,
            QStringLiteral("cannot make the mailbox folder %1: %2")
                .arg(folder, QString::fromLocal8Bit(::strerror(errno))));
    struct stat st { };
    if (::lstat(path.constData(), &st) != 0)
        return refuse(why,
            QStringLiteral("cannot look at the mailbox folder %1: %2")
                .arg(folder, QString::fromLocal8Bit(::strerror(errno))));
    // Someone else's folder, a link, or one that others may enter could hold
    // sockets planted by them.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
        return refuse(
            why, QStringLiteral("the mailbox folder %1 is not a folder of this user's alone").arg(folder));
    return folder;
}

std::optional<QString> userMailboxFolder(QString* why)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return privateFolder(QDir(runtime).filePath(QStringLiteral("tarvik")), why);
    // Not a name in the shared temporary folder, which another user could take first: the
    // user's own cache folder, which nobody else can write to.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir().mkpath(cache))
        return refuse(why, QStringLiteral("no cache folder for the mailboxes (%1)").arg(cache));
    return privateFolder(QDir(cache).filePath(QStringLiteral("tarvik-mailbox")), why);
}

} // namespace platform
