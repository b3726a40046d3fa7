#include "transfer/TransferSetup.h"

#include "transfer/http/HttpConnectionPool.h"

TransferSetup::TransferSetup() = default;

TransferSetup::~TransferSetup() = default;

const std::shared_ptr<HttpConnectionPool>& TransferSetup::connections()
{
    if (!m_connections) {
        m_connections = HttpConnectionPool::create();
        if (m_connections)
            m_connections->setSpeedLimit(m_speedLimit);
    }
    return m_connections;
}

void TransferSetup::setSpeedLimit(std::shared_ptr<SpeedLimit> limit)
{
    m_speedLimit = std::move(limit);
    if (m_connections)
        m_connections->setSpeedLimit(m_speedLimit);
}
