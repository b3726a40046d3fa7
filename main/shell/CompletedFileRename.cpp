#include "shell/CompletedFileRename.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

namespace completedfile {

QString rename(const QString& folder, const QString& oldName, const QString& newName)
{
    // The names are cleaned already; a separator would leave the folder.
    if (newName.contains(u'/') || newName == QLatin1String(".") || newName == QLatin1String(".."))
        return QStringLiteral("The file cannot be named \"%1\".").arg(newName);
    const QDir dir(folder);
    const QByteArray from = QFile::encodeName(dir.filePath(oldName));
    const QByteArray to = QFile::encodeName(dir.filePath(newName));
    // Atomic and never over a file that is there, even one that appears meanwhile.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return {};
    const int error = errno;
    if (error == EEXIST)
        return QStringLiteral("The file cannot be renamed to \"%1\": a file of that name is already in %2.")
            .arg(newName, folder);
    if (error == ENOENT && !QFile::exists(dir.filePath(oldName)))
        return QStringLiteral("The file \"%1\" is no longer in %2, so it cannot be renamed.")
            .arg(oldName, folder);
    return QStringLiteral("The file \"%1\" cannot be renamed to \"%2\": %3.")
        .arg(oldName, newName, QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace completedfile
