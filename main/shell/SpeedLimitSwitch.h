#pragma once

// The tray menu's "Limit speed": the budget of the "Speed Limit" setting, which every
// transfer of the window draws from, switched off and on for as long as the program runs.
// The setting itself stays as it is.

#include <cstdint>
#include <memory>

class SpeedLimit;

class SpeedLimitSwitch {
public:
    SpeedLimitSwitch();

    // What the transfers draw from.
    const std::shared_ptr<SpeedLimit>& limit() const { return m_limit; }
    // The setting's rate in bytes a second, switched on; 0 leaves nothing to switch.
    void setConfigured(std::int64_t bytesPerSecond);
    std::int64_t configured() const { return m_configured; }
    // Whether the setting names a limit.
    bool available() const { return m_configured > 0; }
    bool isOn() const;
    void setOn(bool on);

private:
    std::shared_ptr<SpeedLimit> m_limit;
    std::int64_t m_configured = 0;
};
