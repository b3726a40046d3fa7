#pragma once

// A mailbox that receives texts, on a local socket in the user's mailbox folder.
// Each text is handed to textReceived and only then acknowledged, so that the
// sender waits until it has been handled. Connections from another user are
// refused. At most one receiver listens on an address: a live one is never
// displaced, a socket left behind by a crash is taken over.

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
    // folder: where the socket lives; the user's mailbox folder when empty.
    explicit MailboxReceiver(QString folder = {}, QObject* parent = nullptr);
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
    // Stops listening and removes the socket and lock files.
    void close();

    // Texts larger than this are refused unread.
    static constexpr qint64 MaxTextBytes = 16 * 1024 * 1024;

signals:
    // Connected handlers run before the sender is released.
    void textReceived(const QString& text);

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket* socket);

    QString m_folder;
    std::unique_ptr<QLocalServer> m_server;
    MailboxLock m_lock;
    qint32 m_handle = 0;
};

} // namespace platform
