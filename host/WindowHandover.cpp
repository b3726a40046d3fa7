/*
 * Delivers an item in three steps: open a mailbox for the answer, send the item with that
 * mailbox's handle in it, and wait in a local event loop until the answer or a time limit ends it.
 * A failed first send is taken as no window running; startWindow then launches one and the send is
 * repeated. hand() blocks its caller throughout and needs an application object for the loop.
 */
#include "host/WindowHandover.h"

#include "platform/MailboxNames.h"
#include "platform/MailboxReceiver.h"
#include "platform/MailboxSender.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>
#include <QThread>
#include <QTimer>

WindowHandover::WindowHandover(Options options)
    : m_options(std::move(options))
{
}

bool WindowHandover::send(const QString& text, std::chrono::milliseconds timeout) const
{
    return platform::sendToMailbox(
        platform::MailboxAddress::fromName(QLatin1String(platform::mailboxnames::Window)), text, timeout,
        m_options.mailboxFolder);
}

bool WindowHandover::startWindow(QString& why) const
{
    QProcess window;
    window.setProgram(m_options.windowProgram);
    // The browser reads the host's standard output: the window must not write into it,
    // nor keep the pipe open after the host has gone.
    window.setStandardInputFile(QProcess::nullDevice());
    window.setStandardOutputFile(QProcess::nullDevice());
    window.setStandardErrorFile(QProcess::nullDevice());
    // Detached, so the window outlives this QProcess and the host; true means that the process was
    // launched, not that its mailbox listens yet.
    if (!window.startDetached()) {
        why = QStringLiteral("Tarvik could not be started (%1)").arg(m_options.windowProgram);
        return false;
    }
    return true;
}

WindowHandover::Result WindowHandover::hand(platform::BrowserItem item)
{
    // Listens before anything is sent: the item carries this handle, and the answer needs
    // somewhere to go.
    platform::MailboxReceiver answers(m_options.mailboxFolder);
    if (answers.listenOnFreshHandle() != platform::MailboxReceiver::ListenResult::Listening)
        return { false, QStringLiteral("no mailbox for Tarvik's answer: %1").arg(answers.errorString()) };
    QString answer;
    bool answered = false;
    QEventLoop loop;
    QObject::connect(&answers, &platform::MailboxReceiver::textReceived, &loop, [&](const QString& text) {
        answer = text;
        answered = true;
        loop.quit();
    });

    item.replyHandle = answers.handle();
    const QString text
        = QChar(platform::browseritem::Marker) + QString::fromUtf8(platform::browseritem::write(item));
    if (!send(text, std::chrono::seconds(5))) {
        QString why;
        if (!startWindow(why))
            return { false, why };
        const QDeadlineTimer deadline(m_options.startLimit);
        bool sent = false;
        // The limit is tested between tries, so a send begun just before it still runs to its end.
        while (!sent && !deadline.hasExpired()) {
            QThread::msleep(100);
            sent = send(text, std::chrono::seconds(5));
        }
        if (!sent)
            return { false, QStringLiteral("Tarvik was started but did not take the video") };
    }
    // A quit() before exec() would be lost, so the loop is skipped when the answer is already in.
    if (!answered) {
        QTimer::singleShot(m_options.answerLimit, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!answered)
        return { false, QStringLiteral("Tarvik took the video but did not answer") };
    return { true, answer };
}
