/*
 * Settles whether a start owns the window's mailbox or passes its addresses to the start that
 * does, and turns received text into signals. claim tries to listen first and sends only when the
 * mailbox is taken. Incoming text reaches onText, which tells a browser item from a list of
 * addresses by its first character.
 */
#include "shell/InstanceChannel.h"

#include "platform/MailboxNames.h"
#include "platform/MailboxSender.h"
#include "shell/ShellLog.h"

// m_folder is declared before m_receiver, so it takes its copy before the folder is moved on;
// claim needs that copy to send to the same place.
InstanceChannel::InstanceChannel(QString folder, QObject* parent)
    : QObject(parent)
    , m_folder(folder)
    // A later start is released as soon as its addresses are here: adding thousands takes a
    // while, and it must not give up meanwhile and open a second window.
    , m_receiver(std::move(folder), nullptr, platform::MailboxReceiver::Acknowledge::OnArrival)
{
    connect(&m_receiver, &platform::MailboxReceiver::textReceived, this, &InstanceChannel::onText);
}

InstanceChannel::Role InstanceChannel::claim(const QStringList& addresses, std::chrono::milliseconds timeout)
{
    const auto address = platform::MailboxAddress::fromName(QLatin1String(platform::mailboxnames::Window));
    switch (m_receiver.listen(address)) {
    case platform::MailboxReceiver::ListenResult::Listening:
        return Role::First;
    case platform::MailboxReceiver::ListenResult::Failed:
        qCWarning(lcShell)
            << "No channel for a second start of the program; it will open a window of its own";
        return Role::Alone;
    case platform::MailboxReceiver::ListenResult::Taken:
        break;
    }
    if (platform::sendToMailbox(address, addresses.join(QLatin1Char('\n')), timeout, m_folder))
        return Role::HandedOver;
    qCWarning(lcShell) << "The running window did not answer; this start opens a window of its own";
    return Role::Alone;
}

QStringList InstanceChannel::addressesIn(const QStringList& arguments)
{
    QStringList addresses;
    for (const QString& argument : arguments) {
        // Trimming only tests for blankness: an address is kept with its spaces.
        if (!argument.trimmed().isEmpty())
            addresses << argument;
    }
    return addresses;
}

void InstanceChannel::onText(const QString& text)
{
    if (text.startsWith(QChar(platform::browseritem::Marker))) {
        QString why;
        if (const auto item = platform::browseritem::read(text.mid(1).toUtf8(), true, &why))
            emit browserItemArrived(*item);
        else
            qCWarning(lcShell).noquote() << "Refused an item from the browsers' host:" << why;
        return;
    }
    // "a", an empty line and "b" give two addresses; an empty text gives an empty list, and the
    // signal is still emitted.
    emit addressesArrived(addressesIn(text.split(QLatin1Char('\n'))));
}
