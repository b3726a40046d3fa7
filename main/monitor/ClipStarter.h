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
    QString m_folder;
    bool m_toldMissing = false;
};
