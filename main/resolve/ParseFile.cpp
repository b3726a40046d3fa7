/*
 * Keeps one fetched page on disk between the fetch that writes it and the extractor that reads it.
 * The path is chosen once, the old file is removed before a new page is written, and the page is
 * read back whole. A removal or read that fails throws ParseFileError.
 */
#include "resolve/ParseFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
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
    // The status is that of the link itself, so a symbolic link is deleted as a link, even a
    // dangling one, and its target stays.
    const fs::file_status status = fs::symlink_status(file, ec);
    if (!fs::exists(status))
        return;
    if (fs::is_directory(status))
        throw ParseFileError("cannot delete " + m_path + ": it is a folder");
    // Where a read-only mark blocks deletion, lift it first; where it does not, this costs nothing.
    if (fs::is_regular_file(status))
        fs::permissions(file, fs::perms::owner_write, fs::perm_options::add, ec);
    // A false result without an error code means that the file was already gone, which is what the
    // caller wanted.
    if (!fs::remove(file, ec) && ec)
        throw ParseFileError("cannot delete " + m_path + ": " + ec.message());
}

std::string ParseFile::read() const
{
    std::ifstream in(m_path, std::ios::binary);
    if (!in)
        throw ParseFileError("cannot open " + m_path);
    std::string bytes { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    if (in.bad())
        throw ParseFileError("cannot read " + m_path);
    // An empty file is a failure here, so an extractor never gets an empty page from read.
    if (bytes.empty())
        throw ParseFileError(m_path + " is empty");
    return bytes;
}
