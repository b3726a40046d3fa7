#include "transfer/files/Trash.h"

#include "transfer/files/WriteAll.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QString>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trash {

namespace {

// Names tried in the trash before giving up: "clip.flv", "clip (2).flv" ...
constexpr int MaxNames = 1000;

// A folder of this user's that this user may write into, made when missing.
bool ownWritableFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    ::mkdir(native.constData(), S_IRWXU);
    struct stat info { };
    return ::lstat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
        && ::access(native.constData(), W_OK | X_OK) == 0;
}

bool exists(const QByteArray& path)
{
    struct stat info { };
    return ::lstat(path.constData(), &info) == 0;
}

// The name of the numberth file of that name in the trash, numbered before its extension.
QString trashName(const QString& name, int number)
{
    if (number == 1)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const qsizetype at = dot > 0 ? dot : name.size();
    return name.left(at) + QStringLiteral(" (%1)").arg(number) + name.mid(at);
}

// The record of a file that was at path, trashed at deletionDate ("2027-01-03T00:40:12").
std::string trashInfo(const std::string& path, const std::string& deletionDate)
{
    // Every byte but the unreserved ones and the slashes is escaped, as in an address: what
    // the desktops' trashes decode.
    const QByteArray encoded
        = QByteArray::fromRawData(path.data(), static_cast<qsizetype>(path.size())).toPercentEncoding("/");
    return "[Trash Info]\nPath=" + encoded.toStdString() + "\nDeletionDate=" + deletionDate + "\n";
}

} // namespace

bool moveToTrash(const std::string& path)
{
    const QString file = QFile::decodeName(QByteArray::fromStdString(path));
    // Only the home trash is looked at: a file on another file system (a stick) would need
    // the trash at the top of that one.
    if (QStorageInfo(file).rootPath() != QStorageInfo(QDir::home()).rootPath())
        return false;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !QDir().mkpath(data))
        return false;
    const QString trash = data + QStringLiteral("/Trash");
    const QString files = trash + QStringLiteral("/files/");
    const QString info = trash + QStringLiteral("/info/");
    if (!ownWritableFolder(trash) || !ownWritableFolder(files) || !ownWritableFolder(info))
        return false;

    const QFileInfo original(file);
    const std::string absolute
        = QFile::encodeName(QDir::cleanPath(original.absoluteFilePath())).toStdString();
    const std::string record = trashInfo(
        absolute, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString());
    for (int number = 1; number <= MaxNames; ++number) {
        const QString name = trashName(original.fileName(), number);
        const QByteArray infoPath = QFile::encodeName(info + name + QStringLiteral(".trashinfo"));
        const QByteArray trashedPath = QFile::encodeName(files + name);
        // The record is made first, exclusively: it is what claims the name in the trash.
        const int fd
            = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        // A file without a record (left by another program) keeps its name too.
        const bool taken = exists(trashedPath);
        const bool written = !taken && fileio::writeAll(fd, record) == 0;
        ::close(fd);
        if (written && ::rename(QFile::encodeName(file).constData(), trashedPath.constData()) == 0)
            return true;
        ::unlink(infoPath.constData());
        if (!taken)
            return false;
    }
    return false;
}

} // namespace trash
