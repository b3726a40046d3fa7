#pragma once

// One write of a whole buffer to a file descriptor, over short writes and
// interrupted calls, with the reason when it cannot be done.

#include <cstdint>
#include <string_view>

namespace fileio {

// Writes all of bytes to fd; 0 when done, else the errno of the write that failed (ENOSPC
// for a write that took nothing).
int writeAll(int fd, std::string_view bytes);
// Writes all of bytes to fd at offset, the file's position left as it is; as writeAll.
int writeAllAt(int fd, std::int64_t offset, std::string_view bytes);

} // namespace fileio
