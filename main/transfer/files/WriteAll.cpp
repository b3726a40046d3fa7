/*
 * Repeats write or pwrite until the buffer is spent, so a caller gets 0 or one errno, though part
 * may be written.
 */
#include "transfer/files/WriteAll.h"

#include <cerrno>
#include <unistd.h>

namespace fileio {

int writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        // A write of zero bytes sets no errno, so returning errno could hand back a stale 0, which
        // means success.
        if (written <= 0)
            return written < 0 ? errno : ENOSPC;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

int writeAllAt(int fd, std::int64_t offset, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), off_t(offset));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : ENOSPC;
        bytes.remove_prefix(static_cast<std::size_t>(written));
        // After 3 of 10 bytes at 100, the next call writes 7 at 103.
        offset += written;
    }
    return 0;
}

} // namespace fileio
