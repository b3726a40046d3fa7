/*
 * Starts a private D-Bus daemon and opens connections to the address it prints. When the
 * constructor fails, m_why holds the reason and m_address stays empty, so connect() needs a
 * constructor that succeeded.
 */
#include "tests/support/SessionBus.h"

#include <QStandardPaths>

SessionBus::SessionBus()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) {
        m_why = QStringLiteral("dbus-daemon is missing: install the Debian packages dbus-daemon and "
                               "dbus-session-bus-common (scripts/install-deps)");
        return;
    }
    m_daemon.start(daemon,
        { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
            QStringLiteral("--print-address=1") });
    if (!m_daemon.waitForStarted(5000)) {
        m_why = QStringLiteral("dbus-daemon did not start: ") + m_daemon.errorString();
        return;
    }
    // The address comes on standard output, perhaps in pieces, so this waits for a whole line. It
    // gives up when nothing arrives for 5 s or the daemon ends.
    while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(5000)) { }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (m_address.isEmpty())
        m_why = QStringLiteral("dbus-daemon gave no address: ")
            + QString::fromUtf8(m_daemon.readAllStandardError());
}

SessionBus::~SessionBus()
{
    // Qt keeps named connections in a registry of its own, so they are dropped by name, before
    // their daemon goes.
    for (const QString& name : m_connections)
        QDBusConnection::disconnectFromBus(name);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
}

QDBusConnection SessionBus::connect(const QString& name)
{
    m_connections.append(name);
    return QDBusConnection::connectToBus(m_address, name);
}
