#pragma once

// What the transfers of a program share, however many Download components make
// them: the connections (so that a server's limits hold across all of them),
// the speed budget, and how requests reach the network, wait for it and are
// asked again. The components made over one setup see every change of it at
// their next request.

#include "transfer/RetryPolicy.h"
#include "transfer/http/ProxyChoice.h"
#include "transfer/ranges/ConnectionGovernor.h"

#include <chrono>
#include <memory>

class HttpConnectionPool;
class ServerConnections;
class SpeedLimit;

class TransferSetup {
public:
    TransferSetup();
    ~TransferSetup();
    TransferSetup(const TransferSetup&) = delete;
    TransferSetup& operator=(const TransferSetup&) = delete;

    // The connection pool, made on first use; null when none can be made.
    const std::shared_ptr<HttpConnectionPool>& connections();

    // Connection and stall limits; the defaults are 30 s and 60 s. Tests shorten them.
    std::chrono::milliseconds connectLimit { 30000 };
    std::chrono::milliseconds stallLimit { 60000 };
    // A transfer that stays under lowSpeedBytes a second for lowSpeedTime fails with
    // "Could not read URL".
    long lowSpeedBytes = 1024;
    std::chrono::seconds lowSpeedTime { 60 };
    // How requests reach the network; directly by default.
    ProxyChoice proxy;
    // When a request that failed for a reason that may pass is asked again; none by default.
    RetryPolicy retry;
    // How many connections fetch one file, and when they join.
    ConnectionTuning connectionTuning;
    // A completed transfer puts a file that stood at its place into the desktop's trash
    // rather than replacing it; off by default.
    bool trashReplaced = false;

    // The budget of received bytes a second that every request draws from; none when null.
    void setSpeedLimit(std::shared_ptr<SpeedLimit> limit);
    const std::shared_ptr<SpeedLimit>& speedLimit() const { return m_speedLimit; }

    // Holds every request made over this setup to at most limit connections to one server
    // at a time, all transfers together, a request beyond it waiting in line (several items
    // at once share one server's connections so); 0 for no such limit, the default, where
    // each file keeps to its own limit. Given before the first request.
    void setServerLimit(int limit);

private:
    std::shared_ptr<HttpConnectionPool> m_connections;
    std::shared_ptr<SpeedLimit> m_speedLimit;
    std::shared_ptr<ServerConnections> m_servers;
};
