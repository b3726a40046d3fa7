/*
 * Runs commands and their answers over two pipes to a child browser process. The constructor opens
 * both pipes, start hands one end of each to the child, and call can be used after that. A call
 * writes one command, then takes messages from readMessage until one carries its id. Bytes read
 * past a message wait in m_buffer for the next read.
 */
#include "tests/browser/DevToolsPipe.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

DevToolsPipe::DevToolsPipe()
{
    if (::pipe2(m_toBrowser, O_CLOEXEC) != 0 || ::pipe2(m_fromBrowser, O_CLOEXEC) != 0)
        m_error = QStringLiteral("no pipes");
}

DevToolsPipe::~DevToolsPipe()
{
    // A descriptor of -1 was never opened or is already closed.
    for (int fd : { m_toBrowser[0], m_toBrowser[1], m_fromBrowser[0], m_fromBrowser[1] }) {
        if (fd >= 0)
            ::close(fd);
    }
}

bool DevToolsPipe::start(QProcess& browser, const QString& program, const QStringList& arguments)
{
    const int readEnd = m_toBrowser[0];
    const int writeEnd = m_fromBrowser[1];
    browser.setChildProcessModifier([readEnd, writeEnd] {
        // dup2 clears close-on-exec on the copies, which the browser keeps.
        ::dup2(readEnd, 3);
        ::dup2(writeEnd, 4);
    });
    browser.start(program, arguments);
    // The child must have its copies before its two ends are closed here. While this process held
    // the write end, a read would never see the end of the stream.
    const bool started = browser.waitForStarted(10000);
    ::close(m_toBrowser[0]);
    ::close(m_fromBrowser[1]);
    m_toBrowser[0] = m_fromBrowser[1] = -1;
    return started;
}

std::optional<QJsonObject> DevToolsPipe::readMessage(std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    for (;;) {
        // A read may bring half a message or several, so the buffer is searched before waiting for
        // more.
        if (const qsizetype end = m_buffer.indexOf('\0'); end >= 0) {
            const QByteArray message = m_buffer.left(end);
            m_buffer.remove(0, end + 1);
            return QJsonDocument::fromJson(message).object();
        }
        pollfd poller { m_fromBrowser[0], POLLIN, 0 };
        // A negative timeout would make poll wait without end, hence the floor of 0.
        const int ready = ::poll(&poller, 1, static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0)));
        if (ready <= 0)
            return std::nullopt;
        char chunk[65536];
        const ssize_t count = ::read(m_fromBrowser[0], chunk, sizeof chunk);
        if (count <= 0)
            return std::nullopt;
        m_buffer.append(chunk, count);
    }
}

std::optional<QJsonObject> DevToolsPipe::call(const QString& method, const QJsonObject& params,
    const QString& sessionId, std::chrono::milliseconds timeout)
{
    const int id = m_nextId++;
    QJsonObject command { { QStringLiteral("id"), id }, { QStringLiteral("method"), method },
        { QStringLiteral("params"), params } };
    if (!sessionId.isEmpty())
        command.insert(QStringLiteral("sessionId"), sessionId);
    const QByteArray bytes = QJsonDocument(command).toJson(QJsonDocument::Compact) + '\0';
    if (::write(m_toBrowser[1], bytes.constData(), static_cast<std::size_t>(bytes.size())) != bytes.size()) {
        m_error = QStringLiteral("the browser's pipe is closed");
        return std::nullopt;
    }
    // One deadline covers all the messages read, so a run of events cannot prolong the wait.
    const QDeadlineTimer deadline(timeout);
    while (!deadline.hasExpired()) {
        const std::optional<QJsonObject> message
            = readMessage(std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 0)));
        if (!message)
            break;
        // Events have no id and give 0, while ids start at 1; late answers to earlier calls are
        // dropped here too.
        if (message->value(u"id").toInt() != id)
            continue;
        if (message->contains(u"error")) {
            m_error = QString::fromUtf8(
                QJsonDocument(message->value(u"error").toObject()).toJson(QJsonDocument::Compact));
            return std::nullopt;
        }
        return message->value(u"result").toObject();
    }
    m_error = QStringLiteral("no answer to %1 in time").arg(method);
    return std::nullopt;
}
