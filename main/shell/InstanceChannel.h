#pragma once

// Keeps one window per user: the first start listens on the window's well-known
// mailbox (platform::mailboxnames::Window); a later start hands its addresses (one a line, maybe none) to it
// and ends, and the running window comes to the front and adds them. The
// browsers' host hands in its items the same way.

#include "platform/BrowserItem.h"
#include "platform/MailboxReceiver.h"

#include <QObject>
#include <QStringList>
#include <chrono>

class InstanceChannel : public QObject {
    Q_OBJECT
public:
    // folder: the user's mailbox folder when empty.
    explicit InstanceChannel(QString folder = {}, QObject* parent = nullptr);

    enum class Role {
        // This start is the program's one window.
        First,
        // A running window took the addresses; this start ends.
        HandedOver,
        // No channel could be made, or the running window did not answer: go on alone.
        Alone,
    };
    Role claim(const QStringList& addresses, std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // The addresses of a start, as the window takes them: blank ones are no addresses.
    static QStringList addressesIn(const QStringList& arguments);

signals:
    // A later start asked the window forward, with these addresses.
    void addressesArrived(const QStringList& addresses);
    // The browsers' host handed in an item, checked as the host checked it.
    void browserItemArrived(const platform::BrowserItem& item);

private:
    void onText(const QString& text);

    QString m_folder;
    platform::MailboxReceiver m_receiver;
};
