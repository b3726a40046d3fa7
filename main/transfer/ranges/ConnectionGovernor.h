#pragma once

// Decides when a transfer opens more connections to its server. It looks at
// the total speed only: once the transfer has run a little and would still
// take a while at its speed, it asks for a second connection; then, each time
// the connections added last raised the total speed by a useful share each,
// it asks for as many again as are open, up to the limit. The first addition
// that does not pay ends the adding for this file, and so does a server that
// refuses one. A link that one connection fills gets no second one, since its
// transfer is either soon over or shows no gain.

#include <QtGlobal>
#include <chrono>

struct ConnectionTuning {
    // Connections to one file at most; 1 turns the adding off.
    int limit = 8;
    // How long the first connection runs before the speed is judged.
    std::chrono::milliseconds firstLook { 150 };
    // A second connection is worth opening only when the rest would take longer than this.
    std::chrono::milliseconds worthAdding { 2000 };
    // How long the speed is measured after added connections have started to deliver: at
    // least this, and at least four times as long as they took to answer, so that a far
    // server's new connections are not judged before they are up to speed.
    std::chrono::milliseconds measureFor { 50 };
    // Each added connection must raise the total speed by this share of the speed before.
    double usefulGain = 0.10;
    // A piece of the file smaller than this is not split for another connection.
    qint64 minPiece = 256 * 1024;
    // A connection that has received nothing for this long leaves what it has left of its
    // piece to a free connection.
    std::chrono::milliseconds takeOverQuiet { 100 };
};

class ConnectionGovernor {
public:
    using Clock = std::chrono::steady_clock;

    explicit ConnectionGovernor(ConnectionTuning tuning);

    // How many connections to open now. received counts the bytes of this transfer so
    // far, missing those still to come; open is how many connections fetch now and
    // starting how many of them have not delivered a byte yet; quiet is how long the
    // connections open before the last addition have all received nothing. After a
    // positive answer the caller opens them (or as many as it can) and tells opened().
    //
    // Connections that all sit quiet while bytes are missing are held back by their
    // server, not by the link, which would keep them busy: at their speed now the rest
    // would take for ever, and what new connections bring comes on top.
    int toAdd(Clock::time_point now, qint64 received, qint64 missing, int open, int starting,
        Clock::duration quiet = {});
    // How long the first connection took from its request to its first byte: quiet spells
    // shorter than twice that may be the network's own (a far server's round trips).
    void setAnswerTime(Clock::duration answer) { m_answerTime = answer; }
    // count connections were opened after toAdd asked for them.
    void opened(Clock::time_point now, int count);
    // The server refused a connection, or answered a range with the whole file.
    void refused() { m_state = State::Done; }
    bool adding() const { return m_state != State::Done; }

    const ConnectionTuning& tuning() const { return m_tuning; }

private:
    enum class State { Watching, Starting, Measuring, Done };

    ConnectionTuning m_tuning;
    State m_state = State::Watching;
    // Since when, and from which byte count, the current speed is measured.
    bool m_haveStart = false;
    Clock::time_point m_since;
    qint64 m_sinceBytes = 0;
    // The speed before the last addition, in bytes per second.
    double m_speedBefore = 0;
    int m_added = 0;
    // When the last addition was made, and how long its measurement lasts.
    Clock::time_point m_addedAt;
    Clock::duration m_window {};
    Clock::duration m_answerTime {};
};
