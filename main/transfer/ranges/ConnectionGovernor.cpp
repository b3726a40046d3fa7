#include "transfer/ranges/ConnectionGovernor.h"

#include <QLoggingCategory>
#include <algorithm>

Q_LOGGING_CATEGORY(lcGovernor, "tarvik.transfer.connections", QtInfoMsg)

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

int ConnectionGovernor::toAdd(
    Clock::time_point now, qint64 received, qint64 missing, int open, int starting, Clock::duration quiet)
{
    if (m_state == State::Done || open <= 0)
        return 0;
    // Speeds are measured from the first byte on: connecting is no part of them.
    if (!m_haveStart) {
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
        // Held back by the server: no need to wait for a speed to judge by.
        const bool heldBack = quiet >= std::max<Clock::duration>(m_tuning.measureFor, 2 * m_answerTime)
            && missing >= 2 * m_tuning.minPiece;
        if (span < m_tuning.firstLook && !heldBack)
            return 0;
        const double secondsLeft = speed > 0 && !heldBack ? double(missing) / speed : 1e9;
        if (secondsLeft * 1000.0 <= double(m_tuning.worthAdding.count()))
            return 0;
        m_speedBefore = speed;
        m_since = now;
        m_sinceBytes = received;
        qCDebug(lcGovernor) << "one connection gives" << speed << "B/s," << secondsLeft << "s left: one more";
        return 1;
    }
    case State::Starting:
        // The new connections' speed counts once they deliver: until then, waiting
        // for their answer would pass for a loss.
        // The speed counts from the addition on, so that a new connection that delivers
        // at once is not half done before the others have begun.
        if (starting > 0)
            return 0;
        m_window = (now - m_addedAt) + std::max<Clock::duration>(m_tuning.measureFor, 4 * (now - m_addedAt));
        m_state = State::Measuring;
        return 0;
    case State::Measuring: {
        if (span < m_window)
            return 0;
        // The others kept quiet all along: what came, the new connections brought.
        const bool onTop = quiet >= span && speed > 0;
        if (!onTop && speed < m_speedBefore * (1.0 + m_tuning.usefulGain * m_added)) {
            qCDebug(lcGovernor) << "no gain from" << m_added << "more: " << speed << "B/s against"
                                << m_speedBefore << "- no more connections";
            m_state = State::Done;
            return 0;
        }
        qCDebug(lcGovernor) << open << "connections give" << speed << "B/s against" << m_speedBefore
                            << "before";
        m_speedBefore = speed;
        m_since = now;
        m_sinceBytes = received;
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
    m_addedAt = now;
}
