#pragma once

// How the window starts and stops the clipboard agent.

#include <QString>

class MonitorPort {
public:
    virtual ~MonitorPort() = default;
    // True: start the agent, pointed at this program's mailbox. False: tell it to exit.
    virtual void Monitor(bool bState) = 0;
    // Why copied addresses could not arrive even with monitoring on; empty when they can.
    virtual QString whyNotWatching() const { return {}; }
};
