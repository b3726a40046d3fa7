/*
 * Judges by permission bits whether another user can get at a path, and makes folders and program
 * copies that such a user can. makeFolder puts each candidate base through reachableByOthers
 * before creating anything there; copyProgram leaves its target folder unchecked. Failures come
 * back as a value, with the reason in why where one is given.
 */
#include "tests/support/SharedPlace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace sharedplace {

namespace {

bool fail(QString* why, const QString& reason)
{
    if (why)
        *why = reason;
    return false;
}

} // namespace

bool reachableByOthers(const QString& path, QString* why)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    struct stat st { };
    if (::stat(QFile::encodeName(absolute).constData(), &st) != 0)
        return fail(why, absolute + QStringLiteral(" does not exist"));
    // A folder needs only the search bit, so 0711 passes; a file must be readable as well, so 0711
    // fails.
    const mode_t wanted = S_ISDIR(st.st_mode) ? S_IXOTH : (S_IROTH | S_IXOTH);
    if ((st.st_mode & wanted) != wanted)
        return fail(why, absolute + QStringLiteral(" is closed to other users"));
    // Climbs from the parent up to and including the root: for /tmp/a/b it checks /tmp/a, /tmp and
    // /.
    for (QDir folder = QFileInfo(absolute).dir();;) {
        if (::stat(QFile::encodeName(folder.absolutePath()).constData(), &st) != 0 || !(st.st_mode & S_IXOTH))
            return fail(why, folder.absolutePath() + QStringLiteral(" is closed to other users"));
        if (folder.isRoot())
            return true;
        folder.setPath(QFileInfo(folder.absolutePath()).path());
    }
}

std::unique_ptr<QTemporaryDir> makeFolder(QString* why)
{
    QStringList tried;
    for (const QString& base : { QDir::tempPath(), QStringLiteral("/tmp"), QStringLiteral("/var/tmp") }) {
        QString closed;
        if (!reachableByOthers(base, &closed)) {
            tried << closed;
            continue;
        }
        auto folder
            = std::make_unique<QTemporaryDir>(QDir(base).filePath(QStringLiteral("tarvik-shared-XXXXXX")));
        // QTemporaryDir makes its folder with mode 0700, which would shut the other user out
        // without the chmod.
        if (folder->isValid() && ::chmod(QFile::encodeName(folder->path()).constData(), 0755) == 0)
            return folder;
        tried << base + QStringLiteral(": no folder could be made there");
    }
    fail(why,
        QStringLiteral("no temporary folder that other users can reach (%1)")
            .arg(tried.join(QStringLiteral("; "))));
    return nullptr;
}

QString copyProgram(const QString& program, const QString& folder, QString* why)
{
    QString copy = QDir(folder).filePath(QFileInfo(program).fileName());
    // QFile::copy does not overwrite, so a file of that name already in folder makes this fail.
    if (!QFile::copy(program, copy) || ::chmod(QFile::encodeName(copy).constData(), 0755) != 0) {
        fail(why, QStringLiteral("cannot copy %1 into %2").arg(program, folder));
        return {};
    }
    return copy;
}

} // namespace sharedplace
