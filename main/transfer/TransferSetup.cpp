/*
 * Hands out one connection pool, made on first request, and keeps the speed and server limits so
 * that they reach it whether set before or after it exists. A creation that gives null is tried
 * again at the next call.
 */
#include "transfer/TransferSetup.h"

#include "transfer/http/HttpConnectionPool.h"
#include "transfer/http/ServerConnections.h"

#include <algorithm>

TransferSetup::TransferSetup() = default;

TransferSetup::~TransferSetup() = default;

const std::shared_ptr<HttpConnectionPool>& TransferSetup::connections()
{
    if (!m_connections) {
        m_connections = HttpConnectionPool::create();
        if (m_connections) {
            m_connections->setSpeedLimit(m_speedLimit);
            m_connections->setServerConnections(m_servers);
        }
    }
    return m_connections;
}

void TransferSetup::setServerLimit(int limit)
{
    // No limit counts as 0 and negatives clamp to 0; an unchanged limit keeps the current object.
    if ((m_servers ? m_servers->limit() : 0) == std::max(limit, 0))
        return;
    m_servers = limit > 0 ? std::make_shared<ServerConnections>(limit) : nullptr;
    if (m_connections)
        m_connections->setServerConnections(m_servers);
}

void TransferSetup::setSpeedLimit(std::shared_ptr<SpeedLimit> limit)
{
    m_speedLimit = std::move(limit);
    if (m_connections)
        m_connections->setSpeedLimit(m_speedLimit);
}
