#pragma once

// Starts the Clip program that lies in the program's own folder, detached, with
// its argument passed as a list (never through a shell).

#include "monitor/AgentStarter.h"

#include <QString>

class ClipStarter : public AgentStarter {
public:
    // folder holds Clip; the running program's own folder when empty.
    explicit ClipStarter(QString folder = {});

    void start(const QString& argument) override;

    QString programPath() const;

private:
    // Waits, briefly, until the agent started last has taken the agent's name or
    // handed over and ended, so that an Exit cannot overtake it.
    void awaitLastStart();

    QString m_folder;
    bool m_toldMissing = false;
    // The process of the last start with a handle, until an Exit follows it.
    qint64 m_lastStart = 0;
};
