#include "monitor/MonitorIntake.h"

#include "platform/AgentNotice.h"
#include "platform/MailboxReceiver.h"
#include "queue/ListCommands.h"
#include "queue/QueueRunner.h"
#include "settings/FaceVariables.h"

MonitorIntake::Window MonitorIntake::windowOf(ListCommands& commands, QueueRunner& runner,
    std::function<void(const std::string& name, const std::string& value)> setMovieVariable)
{
    // The lambdas hold commands and runner by reference, so both must outlive the returned Window.
    return {
        [&commands](const std::string& address) { commands.AddUrlToList(address); },
        std::move(setMovieVariable),
        [&runner] { return runner.Downloading(); },
        [&runner] { runner.tmrDownload().start(); },
    };
}

MonitorIntake::MonitorIntake(platform::MailboxReceiver& txtMonitor, Window window, QObject* parent)
    : QObject(parent)
    , m_window(std::move(window))
{
    connect(&txtMonitor, &platform::MailboxReceiver::textReceived, this, &MonitorIntake::onText);
}

void MonitorIntake::onText(const QString& text)
{
    if (text.isEmpty())
        return;
    if (const std::optional<QString> notice = platform::agentnotice::read(text)) {
        emit agentCannotWatch(*notice);
        return;
    }
    const std::string address = text.toStdString();
    m_window.AddUrlToList(address);
    if (!m_addressFieldInUse || !m_addressFieldInUse(m_lastShown)) {
        m_window.SetMovieVariable(facevariables::VideoUrl, address);
        m_lastShown = address;
    }
    // During a run the new item simply waits its turn.
    if (!m_window.Downloading())
        m_window.startTmrDownload();
    // The mailbox holds nothing between deliveries: the text is not kept.
}
