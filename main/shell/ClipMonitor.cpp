#include "shell/ClipMonitor.h"

#include "monitor/AgentStarter.h"
#include "platform/MailboxReceiver.h"
#include "shell/ShellLog.h"

ClipMonitor::ClipMonitor(AgentStarter& agent, platform::MailboxReceiver& txtMonitor)
    : m_agent(agent)
    , m_txtMonitor(txtMonitor)
{
}

void ClipMonitor::Monitor(bool bState)
{
    if (!bState) {
        m_agent.start(QStringLiteral("Exit"));
        return;
    }
    // Without a mailbox the agent would have nowhere to send; it is started all the same, so
    // that a running agent is at least pointed away from a window that is gone.
    if (!m_txtMonitor.isListening())
        qCWarning(lcShell) << "No mailbox for the clipboard agent: copied addresses will not arrive";
    m_agent.start(QString::number(m_txtMonitor.handle()));
}

QString ClipMonitor::whyNotWatching() const
{
    if (m_txtMonitor.isListening())
        return {};
    const QString reason = m_txtMonitor.errorString();
    return reason.isEmpty() ? QStringLiteral("the program's mailbox cannot be used")
                            : QStringLiteral("the program's mailbox cannot be used (%1)").arg(reason);
}
