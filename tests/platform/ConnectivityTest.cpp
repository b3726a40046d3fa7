#include "platform/Connectivity.h"

#include <gtest/gtest.h>

namespace {

using Reachability = QNetworkInformation::Reachability;

TEST(ConnectivityTest, OnlyADisconnectedMachineCountsAsOffline)
{
    EXPECT_FALSE(platform::isConnectedFor(Reachability::Disconnected));
    // A local network is a connection, and a system that cannot tell is given the benefit.
    for (const Reachability r :
        { Reachability::Unknown, Reachability::Local, Reachability::Site, Reachability::Online })
        EXPECT_TRUE(platform::isConnectedFor(r)) << static_cast<int>(r);
}

} // namespace
