#pragma once

// Stand-ins for the desktop's services on a test's own session bus: a
// notification server, a file manager and the settings portal, each on a
// connection of its own, keeping every call they are asked.

#include "tests/support/SessionBus.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <optional>

class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notice {
        QString app;
        uint replaces;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        uint id;
    };

    // Registers on bus as the notification server; false when it cannot.
    bool serveOn(QDBusConnection bus);
    // The server reports that the user chose the action key of notification id.
    void invoke(uint id, const QString& key);

    QStringList capabilities { QStringLiteral("actions"), QStringLiteral("body") };
    QList<Notice> notices;

public Q_SLOTS:
    QStringList GetCapabilities();
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary,
        const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout);
    void CloseNotification(uint id);

private:
    std::optional<QDBusConnection> m_bus;
    uint m_lastId = 0;
};

class FileManagerService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    bool serveOn(QDBusConnection bus);

    // Each call: its method and its uris.
    QStringList calls;

public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString& startupId);
    void ShowFolders(const QStringList& uris, const QString& startupId);
};

// The settings portal of a desktop, as far as the colour scheme goes: Read of
// org.freedesktop.appearance color-scheme answers the scheme (wrapped in a variant more,
// as the portal's Read does), and a change is told with SettingChanged.
class SettingsPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    bool serveOn(QDBusConnection bus);
    // 0 no preference, 1 prefers dark, 2 prefers light; told to the listeners.
    void change(uint scheme);

    uint scheme = 0;
    int reads = 0;

public Q_SLOTS:
    QDBusVariant Read(const QString& space, const QString& key);

private:
    std::optional<QDBusConnection> m_bus;
};
