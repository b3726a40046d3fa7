/*
 * Decides when a transfer gets more connections, by whether the last ones made it faster. The
 * caller passes running totals to toAdd() and reports what it opened to opened(), which starts the
 * next round of Starting and Measuring. Done is final.
 */
#include "transfer/ConnectionGovernor.h"

#include <algorithm>

namespace {

double perSecond(qint64 bytes, ConnectionGovernor::Clock::duration span)
{
    const double seconds = std::chrono::duration<double>(span).count();
    return seconds > 0 ? double(bytes) / seconds : 0;
}

} // namespace

ConnectionGovernor::ConnectionGovernor(ConnectionTuning tuning)
    : m_tuning(tuning)
{
    if (m_tuning.limit <= 1)
        m_state = State::Done;
}

int ConnectionGovernor::toAdd(Clock::time_point now, qint64 received, qint64 missing, int open, int starting)
{
    if (m_state == State::Done || open <= 0)
        return 0;
    // Speeds are measured from the first byte on: connecting is no part of them.
    if (!m_haveStart) {
        // The bytes received so far become the baseline, so speeds count only what comes later.
        if (received == 0)
            return 0;
        m_haveStart = true;
        m_since = now;
        m_sinceBytes = received;
        return 0;
    }
    const auto span = now - m_since;
    const double speed = perSecond(received - m_sinceBytes, span);
    const int room = std::max(0, m_tuning.limit - open);
    if (room == 0) {
        m_state = State::Done;
        return 0;
    }

    switch (m_state) {
    case State::Watching: {
        if (span < m_tuning.firstLook)
            return 0;
        // A speed of 0 stands for endless time left, so a stalled transfer qualifies for another
        // connection.
        const double secondsLeft = speed > 0 ? double(missing) / speed : 1e9;
        if (secondsLeft * 1000.0 <= double(m_tuning.worthAdding.count()))
            return 0;
        m_speedBefore = speed;
        return 1;
    }
    case State::Starting:
        // The new connections' speed counts once they deliver: until then, waiting
        // for their answer would pass for a loss.
        if (starting > 0)
            return 0;
        // Measuring starts afresh here, leaving out the time spent connecting.
        m_state = State::Measuring;
        m_since = now;
        m_sinceBytes = received;
        return 0;
    case State::Measuring: {
        if (span < m_tuning.measureFor)
            return 0;
        // The gain asked for grows with the connections added: with usefulGain 0.1 and 2 added at
        // 1000 bytes a second, less than 1200 ends the adding.
        if (speed < m_speedBefore * (1.0 + m_tuning.usefulGain * m_added)) {
            m_state = State::Done;
            return 0;
        }
        m_speedBefore = speed;
        // Doubles the connections within the limit: 4 open under a limit of 6 gives 2 more.
        return std::min(open, room);
    }
    case State::Done:
        break;
    }
    return 0;
}

void ConnectionGovernor::opened(Clock::time_point now, int count)
{
    if (m_state == State::Done)
        return;
    if (count <= 0) {
        // Nothing left worth splitting: the adding is over.
        m_state = State::Done;
        return;
    }
    m_added = count;
    m_state = State::Starting;
    m_since = now;
}
