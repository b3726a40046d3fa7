/*
 * The check box and the tray entry both switch through Monitor, which starts the agent with a
 * handle or with Exit and then updates the flag; they differ in whether the settings are stored or
 * pushed afterwards.
 */
#include "MonitorSwitch.h"

#include "AgentStarter.h"
#include "MailboxReceiver.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcMonitor)

MonitorSwitch::MonitorSwitch(
    platform::MailboxReceiver& txtMonitor, AgentStarter& agent, Settings settings, QObject* parent)
    : QObject(parent)
    , m_txtMonitor(txtMonitor)
    , m_agent(agent)
    , m_settings(std::move(settings))
{
}

void MonitorSwitch::Monitor(bool bState)
{
    if (bState) {
        // A missing mailbox is only logged: the agent is started and the flag set all the same.
        if (!m_txtMonitor.isListening())
            qCWarning(lcMonitor) << "txtMonitor has no mailbox: no address will arrive";
        m_agent.start(QString::number(m_txtMonitor.handle()));
    } else {
        m_agent.start(QStringLiteral("Exit"));
    }
    setMonitorOn(bState);
}

void MonitorSwitch::autoDownloadCheck()
{
    Monitor(true);
    if (m_settings.SaveSettings)
        m_settings.SaveSettings();
}

void MonitorSwitch::autoDownloadUncheck()
{
    Monitor(false);
    if (m_settings.SaveSettings)
        m_settings.SaveSettings();
}

void MonitorSwitch::trayMonitorEntry(bool checked)
{
    Monitor(!checked);
    if (m_settings.PushSettings)
        m_settings.PushSettings();
}

void MonitorSwitch::setMonitorOn(bool on)
{
    if (m_monitorOn == on)
        return;
    // Set before the signal, so that a slot reading MonitorOn sees the new state.
    m_monitorOn = on;
    emit monitorOnChanged(on);
}
