#include "tests/shell/DesktopServices.h"

#include <QDBusMessage>

bool NotificationServer::serveOn(QDBusConnection bus)
{
    m_bus = bus;
    return bus.registerObject(
               QStringLiteral("/org/freedesktop/Notifications"), this, QDBusConnection::ExportAllSlots)
        && bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

void NotificationServer::invoke(uint id, const QString& key)
{
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
    signal << id << key;
    m_bus->send(signal);
}

QStringList NotificationServer::GetCapabilities()
{
    return capabilities;
}

uint NotificationServer::Notify(const QString& app, uint replaces, const QString& icon,
    const QString& summary, const QString& body, const QStringList& actions, const QVariantMap& hints,
    int timeout)
{
    (void)timeout;
    const uint id = replaces != 0 ? replaces : ++m_lastId;
    notices.append({ app, replaces, icon, summary, body, actions, hints, id });
    return id;
}

void NotificationServer::CloseNotification(uint id)
{
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("NotificationClosed"));
    signal << id << 3u;
    m_bus->send(signal);
}

bool FileManagerService::serveOn(QDBusConnection bus)
{
    return bus.registerObject(
               QStringLiteral("/org/freedesktop/FileManager1"), this, QDBusConnection::ExportAllSlots)
        && bus.registerService(QStringLiteral("org.freedesktop.FileManager1"));
}

void FileManagerService::ShowItems(const QStringList& uris, const QString& startupId)
{
    (void)startupId;
    calls.append(QStringLiteral("ShowItems ") + uris.join(u' '));
}

void FileManagerService::ShowFolders(const QStringList& uris, const QString& startupId)
{
    (void)startupId;
    calls.append(QStringLiteral("ShowFolders ") + uris.join(u' '));
}

bool SettingsPortal::serveOn(QDBusConnection bus)
{
    m_bus = bus;
    return bus.registerObject(
               QStringLiteral("/org/freedesktop/portal/desktop"), this, QDBusConnection::ExportAllSlots)
        && bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
}

void SettingsPortal::change(uint value)
{
    scheme = value;
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
    signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
           << QVariant::fromValue(QDBusVariant(value));
    m_bus->send(signal);
}

QDBusVariant SettingsPortal::Read(const QString& space, const QString& key)
{
    ++reads;
    if (space != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme"))
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QString())));
    return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
}
