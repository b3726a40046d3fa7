#include "monitor/ClipStarter.h"

#include "platform/MailboxAddress.h"
#include "platform/MailboxNames.h"
#include "platform/MailboxSender.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLoggingCategory>
#include <QProcess>
#include <QThread>
#include <cerrno>
#include <csignal>

using namespace std::chrono_literals;

Q_LOGGING_CATEGORY(lcMonitor, "tarvik.monitor")

ClipStarter::ClipStarter(QString folder)
    : m_folder(std::move(folder))
{
}

QString ClipStarter::programPath() const
{
    const QString folder = m_folder.isEmpty() ? QCoreApplication::applicationDirPath() : m_folder;
    return QDir(folder).filePath(QStringLiteral("Clip"));
}

void ClipStarter::start(const QString& argument)
{
    const bool exit = argument == QLatin1String("Exit");
    if (exit)
        awaitLastStart();
    // As the shell would: no working folder of its own, the result only noted.
    qint64 process = 0;
    const bool started = QProcess::startDetached(programPath(), { argument }, {}, &process);
    m_lastStart = started && !exit ? process : 0;
    if (!started && !m_toldMissing) {
        // Said once: monitoring simply brings no addresses, as the user will see.
        m_toldMissing = true;
        qCWarning(lcMonitor) << "could not start" << programPath();
    }
}

void ClipStarter::awaitLastStart()
{
    if (m_lastStart <= 0)
        return;
    const qint64 process = m_lastStart;
    m_lastStart = 0;
    const auto agent
        = platform::MailboxAddress::fromName(QLatin1String(platform::mailboxnames::ClipboardAgent));
    // At once for an agent that started long ago; a start of a moment ago takes its
    // Qt start-up. Bounded, as this runs while the window closes.
    const QDeadlineTimer deadline(3s);
    while (!deadline.hasExpired()) {
        // Ended: it handed its handle over, or could not run.
        if (::kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH)
            return;
        // Up once it listens on its name. Not asked for an answer: it may be sending its first
        // notice to this window, which cannot take it while it waits here.
        if (platform::mailboxIsListening(agent, 100ms))
            return;
        QThread::msleep(20);
    }
    qCInfo(lcMonitor) << "the agent started last did not come up in time";
}
