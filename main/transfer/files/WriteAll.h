#pragma once

// One write of a whole buffer to a file descriptor, over short writes and
// interrupted calls, with the reason when it cannot be done.

#include <string_view>

namespace fileio {

// Writes all of bytes to fd; 0 when done, else the errno of the write that failed (ENOSPC
// for a write that took nothing).
int writeAll(int fd, std::string_view bytes);

} // namespace fileio
