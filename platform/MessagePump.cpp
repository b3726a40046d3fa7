#include "platform/MessagePump.h"

#include "platform/Fibers.h"

#include <QCoreApplication>

MessagePump::MessagePump(std::chrono::microseconds interval, std::uint32_t callsPerClockRead)
    : m_interval(interval)
    , m_callsPerClockRead(callsPerClockRead == 0 ? 1 : callsPerClockRead)
    , m_lastPass(std::chrono::steady_clock::now())
{
}

void MessagePump::pump()
{
    if (++m_calls < m_callsPerClockRead)
        return;
    m_calls = 0;
    if (std::chrono::steady_clock::now() - m_lastPass < m_interval)
        return;
    passNow();
}

void MessagePump::passNow()
{
    // Work that runs beside other work lets that go on; the round's driver passes the events.
    if (!Fibers::yieldToOthers())
        QCoreApplication::processEvents();
    m_calls = 0;
    m_lastPass = std::chrono::steady_clock::now();
}
