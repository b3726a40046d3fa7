// The other end of a mailbox, in a process of its own, for the mailbox tests:
//
//   mailbox_peer receive FOLDER ADDRESS [HOLD_MS]
//       listens ("fresh", "handle:N" or "name:TEXT"); prints "listening N",
//       "taken" or "failed", then "text <percent-encoded UTF-8>" for each text,
//       holding each one HOLD_MS before it is acknowledged; the text "quit" ends it.
//   mailbox_peer send FOLDER ADDRESS TEXT TIMEOUT_MS
//       (TEXT "-": the text is read from standard input)
//       exit status 0 when the text was acknowledged, 1 when not.
//   mailbox_peer raw-listen PATH
//       a bare socket at PATH that never answers: prints "listening", then
//       "bytes N" with what one connection sent before it closed.
//   mailbox_peer raw-send PATH TEXT [WAIT_MS]
//       one framed text over a bare socket: 0 acknowledged, 1 no answer within
//       WAIT_MS (without it, it waits for the answer or the close), 2 no
//       connection, 3 closed by the receiver unanswered (before or after the text).
//   mailbox_peer raw-send-header PATH SIZE BYTES [WAIT_MS]
//       a header that announces SIZE bytes, then BYTES; exit status as raw-send.
//
// FOLDER "-" is the user's mailbox folder.

#include "platform/MailboxAddress.h"
#include "platform/MailboxFrame.h"
#include "platform/MailboxReceiver.h"
#include "platform/MailboxSender.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using platform::MailboxAddress;

QString folderArgument(const QString& folder)
{
    return folder == QLatin1String("-") ? QString() : folder;
}

MailboxAddress addressArgument(const QString& text)
{
    if (text.startsWith(QLatin1String("handle:")))
        return MailboxAddress::fromHandle(platform::parseHandle(text.mid(7)).value_or(0));
    return MailboxAddress::fromName(text.mid(5));
}

void say(const QByteArray& line)
{
    std::fprintf(stdout, "%s\n", line.constData());
    std::fflush(stdout);
}

int bareSocket(const QString& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (static_cast<std::size_t>(name.size()) >= sizeof address.sun_path)
        return -1;
    std::copy(name.begin(), name.end(), address.sun_path);
    return ::socket(AF_UNIX, SOCK_STREAM, 0);
}

int receive(const QStringList& args)
{
    platform::MailboxReceiver receiver(folderArgument(args.value(0)));
    const QString where = args.value(1);
    const auto result = where == QLatin1String("fresh") ? receiver.listenOnFreshHandle()
                                                        : receiver.listen(addressArgument(where));
    if (result == platform::MailboxReceiver::ListenResult::Taken) {
        say("taken");
        return 3;
    }
    if (result == platform::MailboxReceiver::ListenResult::Failed) {
        say("failed");
        return 4;
    }
    say("listening " + QByteArray::number(receiver.handle()));
    const unsigned long holdMs = args.value(2).toULong();
    QObject::connect(
        &receiver, &platform::MailboxReceiver::textReceived, &receiver, [holdMs](const QString& text) {
            say("text " + text.toUtf8().toPercentEncoding());
            if (holdMs > 0)
                QThread::msleep(holdMs);
            if (text == QLatin1String("quit"))
                QCoreApplication::quit();
        });
    return QCoreApplication::exec();
}

int send(const QStringList& args)
{
    QString text = args.value(2);
    if (text == QLatin1String("-")) {
        QFile input;
        input.open(stdin, QIODevice::ReadOnly);
        text = QString::fromUtf8(input.readAll());
    }
    const bool delivered = platform::sendToMailbox(addressArgument(args.value(1)), text,
        std::chrono::milliseconds(args.value(3).toInt()), folderArgument(args.value(0)));
    return delivered ? 0 : 1;
}

int rawListen(const QStringList& args)
{
    sockaddr_un address;
    const int listener = bareSocket(args.value(0), address);
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener, 4) != 0) {
        say("failed");
        return 4;
    }
    say("listening");
    const int connection = ::accept(listener, nullptr, nullptr);
    qint64 total = 0;
    char buffer[4096];
    pollfd waiting { connection, POLLIN, 0 };
    while (connection >= 0 && ::poll(&waiting, 1, 3000) > 0) {
        const ssize_t got = ::read(connection, buffer, sizeof buffer);
        if (got <= 0)
            break;
        total += got;
    }
    say("bytes " + QByteArray::number(total));
    ::unlink(QFile::encodeName(args.value(0)).constData());
    return 0;
}

int rawSend(const QStringList& args, bool ownHeader)
{
    sockaddr_un address;
    const int fd = bareSocket(args.value(0), address);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return 2;
    QByteArray frame;
    if (ownHeader) {
        const quint32 size = args.value(1).toUInt();
        for (int shift = 24; shift >= 0; shift -= 8)
            frame.append(static_cast<char>((size >> shift) & 0xff));
        frame.append(args.value(2).toUtf8());
    } else {
        frame = platform::mailboxframe::frame(args.value(1));
    }
    // The receiver may refuse the connection before the text is written: that is a close
    // unanswered too, not a broken pipe that kills this process.
    if (::send(fd, frame.constData(), std::size_t(frame.size()), MSG_NOSIGNAL) != frame.size()) {
        const bool closed = errno == EPIPE || errno == ECONNRESET;
        ::close(fd);
        return closed ? 3 : 1;
    }
    const QString wait = args.value(ownHeader ? 3 : 2);
    pollfd waiting { fd, POLLIN, 0 };
    if (::poll(&waiting, 1, wait.isEmpty() ? -1 : wait.toInt()) <= 0) {
        ::close(fd);
        return 1;
    }
    char ack = 0;
    const ssize_t got = ::read(fd, &ack, 1);
    ::close(fd);
    if (got == 1 && ack == platform::mailboxframe::Ack)
        return 0;
    return got == 1 ? 1 : 3;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const QString mode = args.isEmpty() ? QString() : args.takeFirst();
    if (mode == QLatin1String("receive"))
        return receive(args);
    if (mode == QLatin1String("send"))
        return send(args);
    if (mode == QLatin1String("raw-listen"))
        return rawListen(args);
    if (mode == QLatin1String("raw-send"))
        return rawSend(args, false);
    if (mode == QLatin1String("raw-send-header"))
        return rawSend(args, true);
    std::fprintf(stderr, "mailbox_peer: unknown mode\n");
    return 64;
}
