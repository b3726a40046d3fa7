#include "shell/SpeedLimitSwitch.h"

#include "transfer/http/SpeedLimit.h"

SpeedLimitSwitch::SpeedLimitSwitch()
    : m_limit(std::make_shared<SpeedLimit>())
{
}

void SpeedLimitSwitch::setConfigured(std::int64_t bytesPerSecond)
{
    m_configured = bytesPerSecond;
    m_limit->setRate(bytesPerSecond);
}

bool SpeedLimitSwitch::isOn() const
{
    return m_limit->rate() > 0;
}

void SpeedLimitSwitch::setOn(bool on)
{
    m_limit->setRate(on ? m_configured : 0);
}
