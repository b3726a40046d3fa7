#include "platform/MailboxReceiver.h"

#include "platform/MailboxFolder.h"
#include "platform/MailboxFrame.h"
#include "platform/MailboxLog.h"
#include "platform/PeerCredentials.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>
#include <limits>
#include <sys/stat.h>

namespace platform {

namespace {
void acknowledge(QLocalSocket* socket)
{
    // A sender that gave up has nobody left to answer.
    if (socket->state() != QLocalSocket::ConnectedState)
        return;
    socket->write(QByteArray(1, mailboxframe::Ack));
    socket->flush();
}
} // namespace

MailboxReceiver::MailboxReceiver(QString folder, QObject* parent, Acknowledge acknowledge)
    : QObject(parent)
    , m_folder(std::move(folder))
    , m_acknowledge(acknowledge)
{
}

MailboxReceiver::~MailboxReceiver()
{
    close();
}

MailboxReceiver::ListenResult MailboxReceiver::listen(const MailboxAddress& address)
{
    close();
    m_error.clear();
    const std::optional<QString> folder
        = m_folder.isEmpty() ? userMailboxFolder(&m_error) : privateFolder(m_folder, &m_error);
    if (!folder)
        return ListenResult::Failed;
    const QString path = QDir(*folder).filePath(address.fileName());

    MailboxLock lock;
    switch (lock.acquire(path + QStringLiteral(".lock"))) {
    case MailboxLock::Result::Held:
        return ListenResult::Taken;
    case MailboxLock::Result::Failed:
        m_error = QStringLiteral("the mailbox's lock file %1.lock cannot be made").arg(path);
        return ListenResult::Failed;
    case MailboxLock::Result::Acquired:
        break;
    }
    // Holding the lock, any socket file there is one that its owner left behind.
    QLocalServer::removeServer(path);
    auto server = std::make_unique<QLocalServer>();
    if (!server->listen(path)) {
        m_error = QStringLiteral("cannot listen on %1: %2").arg(path, server->errorString());
        qCWarning(lcMailbox).noquote() << m_error;
        return ListenResult::Failed;
    }
    ::chmod(QFile::encodeName(path).constData(), 0600);
    connect(server.get(), &QLocalServer::newConnection, this, &MailboxReceiver::onNewConnection);
    m_server = std::move(server);
    m_lock = std::move(lock);
    m_handle = address.isHandle() ? address.handle() : 0;
    return ListenResult::Listening;
}

MailboxReceiver::ListenResult MailboxReceiver::listenOnFreshHandle()
{
    // Handles are positive; a handle held by a live receiver is simply not chosen.
    for (int attempt = 0; attempt < 64; ++attempt) {
        const auto handle
            = static_cast<qint32>(QRandomGenerator::global()->bounded(1, std::numeric_limits<qint32>::max()));
        const ListenResult result = listen(MailboxAddress::fromHandle(handle));
        if (result != ListenResult::Taken)
            return result;
    }
    m_error = QStringLiteral("no free mailbox handle was found");
    return ListenResult::Failed;
}

bool MailboxReceiver::isListening() const
{
    return m_server != nullptr;
}

qint32 MailboxReceiver::handle() const
{
    return m_handle;
}

QString MailboxReceiver::socketPath() const
{
    return m_server ? m_server->fullServerName() : QString();
}

void MailboxReceiver::close()
{
    if (m_server) {
        // Closing removes the socket file; the lock goes after it.
        m_server->close();
        m_server.reset();
    }
    m_lock.release();
    m_handle = 0;
}

void MailboxReceiver::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // A connection outlives a close of the server: a handler may close the
        // mailbox, and its sender is still answered.
        socket->setParent(this);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsOwnUser(static_cast<int>(socket->socketDescriptor()))) {
            qCWarning(lcMailbox) << "refused a connection from another user on" << m_server->fullServerName();
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // Bytes may have come with the connection.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void MailboxReceiver::onReadyRead(QLocalSocket* socket)
{
    QByteArray buffer = socket->property("mailboxBuffer").toByteArray() + socket->readAll();
    const std::optional<qint64> size = mailboxframe::payloadSize(buffer);
    if (size && *size > MaxTextBytes) {
        qCWarning(lcMailbox) << "refused a text of" << *size << "bytes";
        socket->abort();
        return;
    }
    if (!size || buffer.size() < mailboxframe::HeaderBytes + *size) {
        socket->setProperty("mailboxBuffer", buffer);
        return;
    }
    socket->setProperty("mailboxBuffer", QByteArray());
    const QString text = QString::fromUtf8(buffer.mid(mailboxframe::HeaderBytes, *size));
    if (m_acknowledge == Acknowledge::OnArrival)
        acknowledge(socket);
    // Handlers may let events through, in which the sender can hang up and its socket be
    // deleted: that must not happen while Qt is still inside this socket's readyRead.
    QMetaObject::invokeMethod(
        this, [this, text, guard = QPointer<QLocalSocket>(socket)] { handle(text, guard); },
        Qt::QueuedConnection);
}

void MailboxReceiver::handle(const QString& text, QLocalSocket* socket)
{
    const QPointer<QLocalSocket> guard(socket);
    emit textReceived(text);
    if (m_acknowledge == Acknowledge::AfterHandling && guard)
        acknowledge(guard);
}

} // namespace platform
