// A TCP relay on loopback that holds every piece of data for a while in each
// direction, so that a client on this machine sees a distant server: with a
// delay of 25 ms each way, every request costs a 50 ms round trip, and a new
// connection one round trip more before its first bytes go through, as its
// handshake would.
//
//   tarvik-bench-delay-proxy UPSTREAM_PORT DELAY_MS
//
// Listens on a free port of 127.0.0.1, prints it on a line of its own, and
// relays each connection to UPSTREAM_PORT of 127.0.0.1 until it is killed.

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

// One direction of a connection: what from has sent reaches to after the delay,
// in order; its close follows its last byte.
class DelayedPipe : public QObject {
public:
    DelayedPipe(QTcpSocket& from, QTcpSocket& to, std::chrono::milliseconds delay,
        std::chrono::milliseconds firstExtra, QObject* parent)
        : QObject(parent)
        , m_from(from)
        , m_to(to)
        , m_delay(delay)
        , m_extra(firstExtra)
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &DelayedPipe::deliver);
        connect(&m_from, &QTcpSocket::readyRead, this, &DelayedPipe::take);
        connect(&m_from, &QTcpSocket::disconnected, this, &DelayedPipe::takeClose);
    }

private:
    void take()
    {
        const QByteArray data = m_from.readAll();
        if (data.isEmpty())
            return;
        m_pending.push_back({ Clock::now() + m_delay + m_extra, data });
        m_extra = {};
        arm();
    }

    void takeClose()
    {
        take();
        m_closing = true;
        m_closeAt = Clock::now() + m_delay;
        arm();
    }

    void arm()
    {
        if (m_timer.isActive())
            return;
        const Clock::time_point next = m_pending.empty() ? m_closeAt : m_pending.front().due;
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now());
        m_timer.start(std::max(wait, std::chrono::milliseconds(0)));
    }

    void deliver()
    {
        const Clock::time_point now = Clock::now();
        while (!m_pending.empty() && m_pending.front().due <= now) {
            m_to.write(m_pending.front().data);
            m_pending.pop_front();
        }
        if (!m_pending.empty()) {
            arm();
            return;
        }
        if (!m_closing)
            return;
        if (m_closeAt <= now)
            m_to.disconnectFromHost();
        else
            arm();
    }

    struct Piece {
        Clock::time_point due;
        QByteArray data;
    };

    QTcpSocket& m_from;
    QTcpSocket& m_to;
    std::chrono::milliseconds m_delay;
    std::chrono::milliseconds m_extra;
    std::deque<Piece> m_pending;
    bool m_closing = false;
    Clock::time_point m_closeAt;
    QTimer m_timer;
};

class Relay : public QObject {
public:
    Relay(QTcpSocket* client, quint16 upstreamPort, std::chrono::milliseconds delay, QObject* parent)
        : QObject(parent)
        , m_client(client)
    {
        m_client->setParent(this);
        for (QTcpSocket* socket : { m_client, &m_upstream })
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        new DelayedPipe(*m_client, m_upstream, delay, 2 * delay, this);
        new DelayedPipe(m_upstream, *m_client, delay, std::chrono::milliseconds(0), this);
        m_upstream.connectToHost(QHostAddress::LocalHost, upstreamPort);
        // Both sides gone: the relay is done.
        for (QTcpSocket* socket : { m_client, &m_upstream }) {
            connect(socket, &QTcpSocket::disconnected, this, [this] {
                if (m_client->state() == QAbstractSocket::UnconnectedState
                    && m_upstream.state() == QAbstractSocket::UnconnectedState)
                    deleteLater();
            });
        }
    }

private:
    QTcpSocket* m_client;
    QTcpSocket m_upstream;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool portOk = false;
    bool delayOk = false;
    const quint16 upstream = argc == 3 ? QByteArray(argv[1]).toUShort(&portOk) : 0;
    const int delayMs = argc == 3 ? QByteArray(argv[2]).toInt(&delayOk) : 0;
    if (!portOk || !delayOk || delayMs < 0) {
        std::fprintf(stderr, "usage: %s UPSTREAM_PORT DELAY_MS\n", argv[0]);
        return 2;
    }
    const std::chrono::milliseconds delay(delayMs);

    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        while (QTcpSocket* client = server.nextPendingConnection())
            new Relay(client, upstream, delay, &server);
    });
    std::printf("%u\n", unsigned(server.serverPort()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}
