#pragma once

// Switches clipboard monitoring on and off: on starts the agent pointed at
// txtMonitor, off tells it to end. MonitorOn follows each switch in memory;
// the settings follow only where the trigger asks for it.

#include <QObject>
#include <functional>

class AgentStarter;

namespace platform {
class MailboxReceiver;
}

class MonitorSwitch : public QObject {
    Q_OBJECT
public:
    // What the switch needs of the settings: store them, and show them in the face.
    struct Settings {
        std::function<void()> SaveSettings;
        std::function<void()> PushSettings;
    };

    // txtMonitor is the window's receiving mailbox, whose handle the agent is given.
    MonitorSwitch(platform::MailboxReceiver& txtMonitor, AgentStarter& agent, Settings settings,
        QObject* parent = nullptr);

    // Starts the agent with txtMonitor's handle (true) or with "Exit" (false), then
    // sets MonitorOn. Start-up with "URL Mon" on and the shutdown call this directly.
    void Monitor(bool bState);

    // The face's monitoring check box was ticked or cleared: switch, then store.
    void autoDownloadCheck();
    void autoDownloadUncheck();
    // The tray entry, with the check mark it showed: switch to the opposite and show
    // the new state in the face; nothing is stored.
    void trayMonitorEntry(bool checked);

    bool MonitorOn() const { return m_monitorOn; }
    // For LoadSettings, which reads the stored value before it decides to switch.
    void setMonitorOn(bool on);

signals:
    void monitorOnChanged(bool on);

private:
    platform::MailboxReceiver& m_txtMonitor;
    AgentStarter& m_agent;
    Settings m_settings;
    bool m_monitorOn = false;
};
