#pragma once

// An exclusive flock on a lock file that lives as long as this object.
// Whoever holds the lock of a mailbox owns its socket file: it may replace a
// socket left behind by a crash, and nobody else may touch it. The lock is
// taken race-free, also against an owner that is removing its lock file.

#include <QString>

namespace platform {

class MailboxLock {
public:
    MailboxLock() = default;
    ~MailboxLock();
    MailboxLock(MailboxLock&& other) noexcept;
    MailboxLock& operator=(MailboxLock&& other) noexcept;
    MailboxLock(const MailboxLock&) = delete;
    MailboxLock& operator=(const MailboxLock&) = delete;

    enum class Result { Acquired, Held, Failed };
    // Held: a live process has it. Failed: the file cannot be opened or locked.
    Result acquire(const QString& path);

    bool isHeld() const { return m_fd >= 0; }
    // Removes the lock file and lets go of it.
    void release();

private:
    int m_fd = -1;
    QString m_path;
};

} // namespace platform
