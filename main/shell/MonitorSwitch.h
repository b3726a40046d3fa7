#pragma once

// Clipboard monitoring as the window switches it: the agent started or told to exit,
// the setting in memory, and, where copied addresses cannot arrive even so, the switch
// shown off with the reason in the status line until monitoring is switched again.

#include <QCoreApplication>
#include <QString>
#include <functional>
#include <string>

class MonitorPort;
class modSettings;

class MonitorSwitch {
    Q_DECLARE_TR_FUNCTIONS(MonitorSwitch)

public:
    using VariableWriter = std::function<void(const std::string& name, const std::string& value)>;

    MonitorSwitch(MonitorPort& monitor, modSettings& settings, VariableWriter SetMovieVariable,
        std::function<void(std::string)> setStatusText);

    // On starts the clipboard agent; off tells it to exit.
    void Monitor(bool bState);
    // The agent says that it cannot watch the clipboard: told only while monitoring is on.
    void agentCannotWatch(const QString& reason);

private:
    void cannotWatch(const QString& reason);

    MonitorPort& m_monitor;
    modSettings& m_settings;
    VariableWriter m_setVariable;
    std::function<void(std::string)> m_setStatusText;
    // The status line says why monitoring does not work.
    bool m_toldCannotWatch = false;
};
