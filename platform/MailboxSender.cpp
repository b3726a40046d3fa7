#include "platform/MailboxSender.h"

#include "platform/MailboxFolder.h"
#include "platform/MailboxFrame.h"
#include "platform/MailboxLog.h"
#include "platform/PeerCredentials.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QLoggingCategory>

namespace platform {

namespace {

int remainingMs(const QDeadlineTimer& deadline)
{
    // The socket's waits take -1 as no limit, so the result never goes below 0.
    return static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0));
}

// Connects socket to the receiver at address, of this user only.
bool connectToOwn(QLocalSocket& socket, const MailboxAddress& address, const QDeadlineTimer& deadline,
    const QString& folder)
{
    const std::optional<QString> checked = folder.isEmpty() ? userMailboxFolder() : privateFolder(folder);
    if (!checked)
        return false;
    socket.connectToServer(QDir(*checked).filePath(address.fileName()));
    if (!socket.waitForConnected(remainingMs(deadline)))
        return false;
    // A socket that another user put there must not learn the text.
    if (!peerIsOwnUser(static_cast<int>(socket.socketDescriptor()))) {
        qCWarning(lcMailbox) << "not sending to" << socket.fullServerName() << ": it belongs to another user";
        return false;
    }
    return true;
}

} // namespace

bool mailboxIsListening(
    const MailboxAddress& address, std::chrono::milliseconds timeout, const QString& folder)
{
    QLocalSocket socket;
    if (!connectToOwn(socket, address, QDeadlineTimer(timeout), folder))
        return false;
    socket.abort();
    return true;
}

bool sendToMailbox(const MailboxAddress& address, const QString& text, std::chrono::milliseconds timeout,
    const QString& folder)
{
    const QDeadlineTimer deadline(timeout);
    QLocalSocket socket;
    if (!connectToOwn(socket, address, deadline, folder))
        return false;
    socket.write(mailboxframe::frame(text));
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(remainingMs(deadline)))
            return false;
    }
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(remainingMs(deadline)))
            return false;
    }
    char ack = 0;
    const bool acknowledged = socket.read(&ack, 1) == 1 && ack == mailboxframe::Ack;
    socket.disconnectFromServer();
    return acknowledged;
}

} // namespace platform
