#pragma once

// Starts the clipboard agent with its one argument. The window starts the real
// program; its tests can record the starts instead.

#include <QString>

class AgentStarter {
public:
    virtual ~AgentStarter() = default;

    // argument: a mailbox handle in decimal (send addresses there) or "Exit".
    // Whether the start succeeded is not reported: a missing agent only means
    // that no address arrives.
    virtual void start(const QString& argument) = 0;
};
