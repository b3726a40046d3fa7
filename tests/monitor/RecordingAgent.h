#pragma once

// Records the agent's starts, for tests of the switch alone: what was started
// with which argument, and the state that the switch had then.

#include "AgentStarter.h"

#include <QStringList>

class RecordingAgent : public AgentStarter {
public:
    void start(const QString& argument) override { arguments << argument; }

    QStringList arguments;
};
