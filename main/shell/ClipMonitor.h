#pragma once

// Monitoring as the program does it: the clipboard agent is started pointed
// at the window's mailbox txtMonitor, or told to exit.

#include "shell/MonitorPort.h"

class AgentStarter;

namespace platform {
class MailboxReceiver;
}

class ClipMonitor : public MonitorPort {
public:
    ClipMonitor(AgentStarter& agent, platform::MailboxReceiver& txtMonitor);

    void Monitor(bool bState) override;
    QString whyNotWatching() const override;

private:
    AgentStarter& m_agent;
    platform::MailboxReceiver& m_txtMonitor;
};
