#include "transfer/Trash.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QString>
#include <sys/stat.h>
#include <unistd.h>

namespace trash {

namespace {

// A folder of this user's that this user may write into, made when missing.
bool ownWritableFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    ::mkdir(native.constData(), S_IRWXU);
    struct stat info { };
    return ::lstat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
        && ::access(native.constData(), W_OK | X_OK) == 0;
}

} // namespace

bool moveToTrash(const std::string& path)
{
    const QString file = QString::fromStdString(path);
    // moveToTrash would look for a trash at the top of another file system; only the
    // home trash is looked at here.
    if (QStorageInfo(file).rootPath() != QStorageInfo(QDir::home()).rootPath())
        return false;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !QDir().mkpath(data))
        return false;
    const QString trash = data + QStringLiteral("/Trash");
    if (!ownWritableFolder(trash) || !ownWritableFolder(trash + QStringLiteral("/files"))
        || !ownWritableFolder(trash + QStringLiteral("/info")))
        return false;
    return QFile::moveToTrash(file);
}

} // namespace trash
