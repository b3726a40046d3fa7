#pragma once

// A D-Bus session bus of the test's own: a dbus-daemon started for it and
// ended with it, so that the desktop's services that a test stands in for
// (a notification server, a file manager) are the only ones on it.

#include <QDBusConnection>
#include <QProcess>
#include <QString>

class SessionBus {
public:
    SessionBus();
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // Empty when the bus could not be started; why() then says why.
    const QString& address() const { return m_address; }
    const QString& why() const { return m_why; }
    // A connection of its own, named name in this process.
    QDBusConnection connect(const QString& name);

private:
    QProcess m_daemon;
    QString m_address;
    QString m_why;
    QStringList m_connections;
};
