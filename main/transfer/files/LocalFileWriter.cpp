#include "transfer/files/LocalFileWriter.h"

#include "transfer/TransferLog.h"
#include "transfer/files/Trash.h"
#include "transfer/files/WriteAll.h"

#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr std::size_t bufferSize = 1024 * 1024;
constexpr int attempts = 100;

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A short name of its own, so that even a file name of the longest length
// leaves room for it; hidden, so that a half-done transfer does not pass for a video.
std::string temporaryName()
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = ".tarvik-";
    for (int i = 0; i < 10; ++i)
        name += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
    return name + ".part";
}

} // namespace

LocalFileWriter::LocalFileWriter(std::string path)
    : m_path(std::move(path))
{
}

LocalFileWriter::~LocalFileWriter()
{
    discard();
}

bool LocalFileWriter::fail(int error)
{
    m_error = QString::fromLocal8Bit(std::strerror(error));
    return false;
}

bool LocalFileWriter::targetIsReplaceable()
{
    // Only a regular file is ever replaced: a link planted at the name is not
    // followed, and a folder or a device of that name is no place for a video.
    struct stat existing { };
    if (::lstat(m_path.c_str(), &existing) == 0) {
        if (S_ISLNK(existing.st_mode)) {
            m_error = QStringLiteral("it is a symbolic link");
            return false;
        }
        if (S_ISDIR(existing.st_mode))
            return fail(EISDIR);
        if (!S_ISREG(existing.st_mode)) {
            m_error = QStringLiteral("it is not a regular file");
            return false;
        }
    } else if (errno != ENOENT) {
        return fail(errno);
    }
    return true;
}

void LocalFileWriter::adopt(int fd, std::string path)
{
    m_fd = fd;
    m_temporaryPath = std::move(path);
    m_writeFailed = false;
    // Written before it is read: no need to clear a megabyte for every file.
    m_buffer = std::make_unique_for_overwrite<char[]>(bufferSize);
    m_capacity = bufferSize;
    m_used = 0;
}

bool LocalFileWriter::open()
{
    if (m_fd >= 0 || !m_temporaryPath.empty())
        return fail(EBUSY);
    if (!targetIsReplaceable())
        return false;
    m_offset = 0;
    const std::string folder = folderOf(m_path);
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const std::string candidate = folder + "/" + temporaryName();
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
            S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH);
        if (fd >= 0) {
            adopt(fd, candidate);
            return true;
        }
        if (errno != EEXIST)
            return fail(errno);
    }
    return fail(EEXIST);
}

bool LocalFileWriter::openPart(const std::string& partPath, bool continueExisting)
{
    if (m_fd >= 0 || !m_temporaryPath.empty())
        return fail(EBUSY);
    if (!targetIsReplaceable())
        return false;
    m_offset = 0;
    struct stat existing { };
    if (::lstat(partPath.c_str(), &existing) == 0) {
        // Another user's file, a link or a folder at the part's name is left alone.
        if (!S_ISREG(existing.st_mode) || existing.st_uid != ::geteuid()) {
            m_error = QStringLiteral("the part file's name is taken");
            return false;
        }
        // A part with another name is another file too: it is never written through.
        if (continueExisting && existing.st_size > 0 && existing.st_nlink == 1) {
            const int fd = ::open(partPath.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
            struct stat opened { };
            // The file opened must be the one looked at, not one swapped in between.
            if (fd >= 0 && ::fstat(fd, &opened) == 0 && opened.st_dev == existing.st_dev
                && opened.st_ino == existing.st_ino && S_ISREG(opened.st_mode) && opened.st_nlink == 1) {
                const off_t end = ::lseek(fd, 0, SEEK_END);
                if (end >= 0) {
                    adopt(fd, partPath);
                    m_offset = end;
                    return true;
                }
            }
            if (fd >= 0)
                ::close(fd);
        }
        if (::unlink(partPath.c_str()) != 0 && errno != ENOENT)
            return fail(errno);
    } else if (errno != ENOENT) {
        return fail(errno);
    }
    const int fd = ::open(partPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
        S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH);
    if (fd < 0)
        return fail(errno);
    adopt(fd, partPath);
    return true;
}

bool LocalFileWriter::append(std::string_view bytes)
{
    if (m_fd < 0 || m_writeFailed)
        return false;
    if (bytes.size() > m_capacity - m_used && !flush())
        return false;
    if (bytes.size() > m_capacity)
        return writeAll(bytes.data(), bytes.size());
    std::memcpy(m_buffer.get() + m_used, bytes.data(), bytes.size());
    m_used += bytes.size();
    return true;
}

bool LocalFileWriter::writeAt(qint64 offset, std::string_view bytes)
{
    if (m_fd < 0 || m_writeFailed || offset < 0 || !flush())
        return false;
    if (const int error = fileio::writeAllAt(m_fd, offset, bytes); error != 0) {
        m_writeFailed = true;
        return fail(error);
    }
    return true;
}

bool LocalFileWriter::close()
{
    if (m_fd < 0)
        return !m_writeFailed;
    const bool flushed = flush();
    const int result = ::close(m_fd);
    m_fd = -1;
    releaseBuffer();
    if (result != 0 && flushed) {
        m_writeFailed = true;
        return fail(errno);
    }
    return flushed;
}

bool LocalFileWriter::commit(bool trashReplaced)
{
    if (!close())
        return false;
    if (m_temporaryPath.empty())
        return fail(ENOENT);
    struct stat existing { };
    if (trashReplaced && ::lstat(m_path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        if (!trash::moveToTrash(m_path))
            qCInfo(lcTransfer) << "No trash for" << m_path.c_str() << "- the new file replaces it";
    }
    // rename() replaces the name itself: whatever was put there meanwhile, a
    // link included, is replaced, never written through.
    if (::rename(m_temporaryPath.c_str(), m_path.c_str()) != 0)
        return fail(errno);
    m_temporaryPath.clear();
    return true;
}

void LocalFileWriter::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    releaseBuffer();
    m_used = 0;
    if (m_temporaryPath.empty())
        return;
    if (::unlink(m_temporaryPath.c_str()) != 0 && errno != ENOENT)
        qCWarning(lcTransfer) << "cannot remove" << m_temporaryPath.c_str() << ":" << std::strerror(errno);
    m_temporaryPath.clear();
}

bool LocalFileWriter::keep()
{
    const bool closed = close();
    m_temporaryPath.clear();
    return closed;
}

void LocalFileWriter::releaseBuffer()
{
    m_buffer.reset();
    m_capacity = 0;
}

bool LocalFileWriter::flush()
{
    const std::size_t count = m_used;
    m_used = 0;
    return count == 0 || writeAll(m_buffer.get(), count);
}

bool LocalFileWriter::writeAll(const char* data, std::size_t size)
{
    if (const int error = fileio::writeAll(m_fd, std::string_view(data, size)); error != 0) {
        m_writeFailed = true;
        return fail(error);
    }
    return true;
}
