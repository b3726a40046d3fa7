#pragma once

#include <chrono>
#include <cstdint>

// Lets waiting events through during long synchronous work. A transfer asks
// for a pass some twenty-six times per 2 KiB chunk, and a real pass of the
// event loop costs a microsecond or more even when nothing waits, so pump()
// makes a real pass only once the interval has gone by: most calls cost one
// counter step, and the clock is read only every few calls.
class MessagePump {
public:
    explicit MessagePump(std::chrono::microseconds interval = std::chrono::milliseconds(4),
        std::uint32_t callsPerClockRead = 32);

    // A pass of the event loop if the interval has gone by since the last one.
    void pump();
    // A pass of the event loop now, for when the work itself is waiting.
    void passNow();

private:
    std::chrono::microseconds m_interval;
    std::uint32_t m_callsPerClockRead;
    std::uint32_t m_calls = 0;
    std::chrono::steady_clock::time_point m_lastPass;
};
