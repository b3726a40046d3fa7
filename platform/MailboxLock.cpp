#include "platform/MailboxLock.h"

#include "platform/MailboxLog.h"

#include <QFile>
#include <QLoggingCategory>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

MailboxLock::~MailboxLock()
{
    release();
}

MailboxLock::MailboxLock(MailboxLock&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_path(std::move(other.m_path))
{
}

MailboxLock& MailboxLock::operator=(MailboxLock&& other) noexcept
{
    if (this != &other) {
        release();
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

MailboxLock::Result MailboxLock::acquire(const QString& path)
{
    release();
    const QByteArray name = QFile::encodeName(path);
    // A holder removes its lock file before it lets go; a file locked after that
    // removal is no longer the one at the path, and the next round takes the new one.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Not inherited by programs started later: a child must not keep the lock.
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            qCWarning(lcMailbox) << "cannot open the lock file" << path << ::strerror(errno);
            return Result::Failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                return Result::Held;
            qCWarning(lcMailbox) << "cannot lock" << path << ::strerror(error);
            return Result::Failed;
        }
        struct stat opened {
        }, named {};
        if (::fstat(fd, &opened) == 0 && ::lstat(name.constData(), &named) == 0
            && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
            m_fd = fd;
            m_path = path;
            return Result::Acquired;
        }
        ::close(fd);
    }
    qCWarning(lcMailbox) << "the lock file" << path << "keeps changing";
    return Result::Failed;
}

void MailboxLock::release()
{
    if (m_fd < 0)
        return;
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

} // namespace platform
