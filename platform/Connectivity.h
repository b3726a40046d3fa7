#pragma once

// Whether the machine is connected, as the system reports it.

#include <QNetworkInformation>

namespace platform {

// False only when the system's network information says the machine is disconnected;
// a local network counts as connected, and so does a system that cannot tell.
bool IsConnected();

// The same rule for one reported reachability.
bool isConnectedFor(QNetworkInformation::Reachability reachability);

} // namespace platform
