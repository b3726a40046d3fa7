#pragma once

// Who is at the other end of a connected local socket, as the kernel says.

#include <optional>
#include <sys/types.h>

namespace platform {

// The user id of the peer of socket descriptor fd; nullopt when it cannot be told.
std::optional<uid_t> peerUid(int fd);

// True when the peer is this process's own user.
bool peerIsOwnUser(int fd);

} // namespace platform
