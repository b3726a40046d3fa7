#pragma once

// The program's notifications, through the desktop's notification server
// (org.freedesktop.Notifications over D-Bus) with their actions. Tarvik shows
// one at a time: a new one takes the place of the one before. Where no server
// answers, the tray's balloon says the text instead, without the actions.
// Nothing waits for the server: its answers are taken when they come.

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <unordered_map>

class QDBusPendingCallWatcher;

class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    using Balloon = std::function<void(const QString& title, const QString& text)>;

    struct Action {
        // The action's key; "default" is the click on the notification itself.
        QString key;
        QString label;
        std::function<void()> run;
    };

    // bus: the session bus, or one of a test's; appId names the program's icon and desktop
    // entry; balloon shows the text where no server answers.
    DesktopNotifier(QDBusConnection bus, QString appId, Balloon balloon, QObject* parent = nullptr);

    // Shows title and text (plain text, whatever the server makes of markup).
    void notify(const QString& title, const QString& text, QList<Action> actions = {});

private Q_SLOTS:
    // Named slots: QDBusConnection::connect takes a receiver's slot by name only.
    void onActionInvoked(uint id, const QString& key);
    void onNotificationClosed(uint id, uint reason);

private:
    struct Pending {
        QString title;
        QString text;
        QList<Action> actions;
    };

    // Sends the next notification that waits, once the server's capabilities are known and
    // the one before has its id, which the next replaces.
    void sendNext();
    void send(Pending notice);
    void askCapabilities();
    void showBalloon(const Pending& notice);

    QDBusConnection m_bus;
    QString m_appId;
    Balloon m_balloon;
    bool m_listening = false;
    // Whether the server reads the text as markup; unknown until it has said.
    std::optional<bool> m_bodyMarkup;
    bool m_askingCapabilities = false;
    // A notification is on its way to the server.
    bool m_sending = false;
    // What waits to be sent, in order.
    QList<Pending> m_waiting;
    // The server's id of the notification shown last, for the next one to replace.
    uint m_shownId = 0;
    std::unordered_map<uint, QList<Action>> m_actions;
};
