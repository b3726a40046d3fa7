#include "platform/Connectivity.h"

namespace platform {

bool isConnectedFor(QNetworkInformation::Reachability reachability)
{
    return reachability != QNetworkInformation::Reachability::Disconnected;
}

bool IsConnected()
{
    // Loading the backend talks to the system; once per process is enough.
    static const bool loaded = QNetworkInformation::loadDefaultBackend();
    const QNetworkInformation* info = loaded ? QNetworkInformation::instance() : nullptr;
    return info == nullptr || isConnectedFor(info->reachability());
}

} // namespace platform
