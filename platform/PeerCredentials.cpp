/*
 * Asks the kernel which user is at the other end of a connected local socket; when that cannot be
 * told, peerIsOwnUser answers false, as for a stranger.
 */
#include "platform/PeerCredentials.h"

#include <sys/socket.h>
#include <unistd.h>

namespace platform {

std::optional<uid_t> peerUid(int fd)
{
    struct ucred credentials { };
    socklen_t size = sizeof credentials;
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0
        || size != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

bool peerIsOwnUser(int fd)
{
    const std::optional<uid_t> uid = peerUid(fd);
    return uid && *uid == ::geteuid();
}

} // namespace platform
