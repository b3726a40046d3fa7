#pragma once

// A mailbox that receives texts, on a local socket in the user's mailbox folder.
// Each text is handed to textReceived from the event loop, never from inside the
// socket's own signals, and acknowledged after it has been handled (the sender
// waits for that) or, for a receiver that may take long over a text, as soon as
// it has arrived. Connections from another user are refused. At most one receiver listens on an address: a
// live one is never displaced, a socket left behind by a crash is taken over.

#include "platform/MailboxAddress.h"
#include "platform/MailboxLock.h"

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace platform {

class MailboxReceiver : public QObject {
    Q_OBJECT
public:
    enum class Acknowledge {
        // The sender is released once the connected handlers are through.
        AfterHandling,
        // The sender is released when the whole text is here; handling follows.
        OnArrival,
    };

    // folder: where the socket lives; the user's mailbox folder when empty.
    explicit MailboxReceiver(
        QString folder = {}, QObject* parent = nullptr, Acknowledge acknowledge = Acknowledge::AfterHandling);
    ~MailboxReceiver() override;

    enum class ListenResult {
        Listening,
        // Another live receiver has the address.
        Taken,
        // No usable folder, or the socket could not be made.
        Failed,
    };

    ListenResult listen(const MailboxAddress& address);
    // A handle that no live receiver uses.
    ListenResult listenOnFreshHandle();

    bool isListening() const;
    // The handle listened on; 0 when not listening on a handle.
    qint32 handle() const;
    // The socket file, empty when not listening.
    QString socketPath() const;
    // Why the last listen failed, for the user; empty after one that did not.
    const QString& errorString() const { return m_error; }
    // Stops listening and removes the socket and lock files.
    void close();

    // Texts larger than this are refused unread.
    static constexpr qint64 MaxTextBytes = 16 * 1024 * 1024;

signals:
    // Connected handlers run before the sender is released, unless acknowledged on arrival.
    void textReceived(const QString& text);

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket* socket);
    void handle(const QString& text, QLocalSocket* socket);

    QString m_folder;
    Acknowledge m_acknowledge;
    std::unique_ptr<QLocalServer> m_server;
    MailboxLock m_lock;
    qint32 m_handle = 0;
    QString m_error;
};

} // namespace platform
