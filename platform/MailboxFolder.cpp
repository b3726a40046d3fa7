#include "platform/MailboxFolder.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcMailbox, "tarvik.mailbox")

namespace platform {

std::optional<QString> privateFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        qCWarning(lcMailbox) << "cannot make the mailbox folder" << folder << ::strerror(errno);
        return std::nullopt;
    }
    struct stat st { };
    if (::lstat(path.constData(), &st) != 0) {
        qCWarning(lcMailbox) << "cannot look at the mailbox folder" << folder << ::strerror(errno);
        return std::nullopt;
    }
    // Someone else's folder, a link, or one that others may enter could hold
    // sockets planted by them.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        qCWarning(lcMailbox) << "the mailbox folder" << folder
                             << "is not a folder of this user's alone (mode 0700); not using it";
        return std::nullopt;
    }
    return folder;
}

std::optional<QString> userMailboxFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return privateFolder(QDir(runtime).filePath(QStringLiteral("tarvik")));
    return privateFolder(
        QDir(QDir::tempPath()).filePath(QStringLiteral("tarvik-") + QString::number(::geteuid())));
}

} // namespace platform
