/*
 * Stores one page on disk and reads it back, at a path fixed on construction. Each call opens the
 * file afresh and nothing but the path is kept between calls, so the file itself is the only
 * shared state. write() falls back on remove() when the file in place cannot be opened, and
 * failures of the file operations reach the caller as ParseFileError.
 */
#include "resolve/ParseFile.h"

#include "transfer/files/WriteAll.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

ParseFile::ParseFile(std::string path)
    : m_path(std::move(path))
{
}

std::string ParseFile::defaultPath()
{
    return pathIn(QCoreApplication::applicationDirPath(),
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
}

std::string ParseFile::pathIn(const QString& programDir, const QString& fallbackDir)
{
    const QFileInfo program(programDir);
    QString dir = programDir;
    if (!program.isDir() || !program.isWritable()) {
        dir = fallbackDir;
        // A folder that cannot be made shows later, as a page that cannot be written.
        QDir().mkpath(dir);
    }
    return QDir(dir).filePath(QString::fromLatin1(FileName)).toStdString();
}

void ParseFile::remove() const
{
    const fs::path file(m_path);
    std::error_code ec;
    // Looks at the name itself without following a link, so a link whose target is gone still
    // counts as present and is the thing deleted.
    const fs::file_status status = fs::symlink_status(file, ec);
    if (!fs::exists(status))
        return;
    // fs::remove would delete an empty folder, so folders are refused before it is reached.
    if (fs::is_directory(status))
        throw ParseFileError("cannot delete " + m_path + ": it is a folder");
    // Where a read-only mark blocks deletion, lift it first; where it does not, this costs nothing.
    if (fs::is_regular_file(status))
        fs::permissions(file, fs::perms::owner_write, fs::perm_options::add, ec);
    // A false result also means that the file was already gone; only ec tells that from a failure.
    if (!fs::remove(file, ec) && ec)
        throw ParseFileError("cannot delete " + m_path + ": " + ec.message());
}

void ParseFile::write(std::string_view page) const
{
    // Never through a link planted at the name.
    const auto openInPlace = [this] {
        return ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    };
    int fd = openInPlace();
    // With O_CREAT, ENOENT points to a missing folder on the way, which deleting cannot mend.
    // Other failures, such as a link refused by O_NOFOLLOW, get one more try after the deletion.
    if (fd < 0 && errno != ENOENT) {
        remove();
        fd = openInPlace();
    }
    if (fd < 0)
        throw ParseFileError("cannot write " + m_path + ": " + std::strerror(errno));
    const int failed = fileio::writeAll(fd, page);
    // close stands first in the condition so that the descriptor is released even after a failed
    // write, whose error code is already kept in failed.
    if (::close(fd) != 0 && failed == 0)
        throw ParseFileError("cannot write " + m_path + ": " + std::strerror(errno));
    if (failed != 0)
        throw ParseFileError("cannot write " + m_path + ": " + std::strerror(failed));
}

std::string ParseFile::read() const
{
    std::ifstream in(m_path, std::ios::binary);
    if (!in)
        throw ParseFileError("cannot open " + m_path);
    std::string bytes { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    if (in.bad())
        throw ParseFileError("cannot read " + m_path);
    // write() accepts an empty page, but reading it back ends here.
    if (bytes.empty())
        throw ParseFileError(m_path + " is empty");
    return bytes;
}
