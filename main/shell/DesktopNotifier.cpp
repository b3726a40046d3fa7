#include "shell/DesktopNotifier.h"

#include "shell/ShellLog.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {
const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");
// A server that has not answered by then is taken for none.
constexpr int AnswerTimeoutMs = 5000;

QDBusMessage callOf(const char* method)
{
    return QDBusMessage::createMethodCall(Service, Path, Interface, QString::fromLatin1(method));
}
} // namespace

DesktopNotifier::DesktopNotifier(QDBusConnection bus, QString appId, Balloon balloon, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_appId(std::move(appId))
    , m_balloon(std::move(balloon))
{
}

void DesktopNotifier::notify(const QString& title, const QString& text, QList<Action> actions)
{
    Pending notice { title, text, std::move(actions) };
    if (!m_bus.isConnected()) {
        showBalloon(notice);
        return;
    }
    if (!m_listening) {
        m_listening = m_bus.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this,
                          SLOT(onActionInvoked(uint, QString)))
            && m_bus.connect(Service, Path, Interface, QStringLiteral("NotificationClosed"), this,
                SLOT(onNotificationClosed(uint, uint)));
    }
    m_waiting.append(std::move(notice));
    sendNext();
}

void DesktopNotifier::sendNext()
{
    if (m_sending || m_waiting.isEmpty())
        return;
    if (!m_bodyMarkup) {
        askCapabilities();
        return;
    }
    send(m_waiting.takeFirst());
}

void DesktopNotifier::askCapabilities()
{
    if (m_askingCapabilities)
        return;
    m_askingCapabilities = true;
    auto* watcher
        = new QDBusPendingCallWatcher(m_bus.asyncCall(callOf("GetCapabilities"), AnswerTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answer) {
        answer->deleteLater();
        m_askingCapabilities = false;
        const QDBusPendingReply<QStringList> capabilities = *answer;
        if (capabilities.isError()) {
            qCInfo(lcShell).noquote() << "No notification server answered:" << capabilities.error().message();
            // Asked again at the next notification: a server may come later.
            for (const Pending& notice : std::exchange(m_waiting, {}))
                showBalloon(notice);
            return;
        }
        m_bodyMarkup = capabilities.value().contains(QStringLiteral("body-markup"));
        sendNext();
    });
}

void DesktopNotifier::send(Pending notice)
{
    QStringList actions;
    for (const Action& action : notice.actions)
        actions << action.key << action.label;
    // Names and reasons come from servers and pages: a server that reads markup shows them as
    // they are, never as markup of theirs.
    const QString body = *m_bodyMarkup ? notice.text.toHtmlEscaped() : notice.text;
    QDBusMessage call = callOf("Notify");
    call << QStringLiteral("Tarvik") << m_shownId << m_appId << notice.title << body << actions
         << QVariantMap { { QStringLiteral("desktop-entry"), m_appId } } << -1;
    m_sending = true;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, AnswerTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, notice = std::move(notice)](QDBusPendingCallWatcher* answer) {
            answer->deleteLater();
            m_sending = false;
            const QDBusPendingReply<uint> id = *answer;
            if (id.isError()) {
                qCInfo(lcShell).noquote()
                    << "The notification server did not take a notification:" << id.error().message();
                // The server is asked about itself again before the next one.
                m_bodyMarkup.reset();
                showBalloon(notice);
            } else {
                m_actions.erase(m_shownId);
                m_shownId = id.value();
                m_actions[m_shownId] = notice.actions;
            }
            sendNext();
        });
}

void DesktopNotifier::showBalloon(const Pending& notice)
{
    if (m_balloon)
        m_balloon(notice.title, notice.text);
}

void DesktopNotifier::onActionInvoked(uint id, const QString& key)
{
    // Every program's notifications raise the signal; only ours are acted on.
    const auto found = m_actions.find(id);
    if (found == m_actions.end())
        return;
    for (const Action& action : found->second) {
        if (action.key == key && action.run) {
            // The action may show the next notification, which replaces this one's actions.
            const std::function<void()> run = action.run;
            run();
            return;
        }
    }
}

void DesktopNotifier::onNotificationClosed(uint id, uint reason)
{
    (void)reason;
    m_actions.erase(id);
    if (id == m_shownId)
        m_shownId = 0;
}
