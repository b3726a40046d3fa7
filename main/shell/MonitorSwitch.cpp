/*
 * Switches the clipboard agent and keeps the settings, the face's switch and the status line in
 * step with it. Monitor() passes the request on first and then, when switching on, asks why copied
 * addresses could not arrive; that reason and a later one from agentCannotWatch() both end in
 * cannotWatch().
 */
#include "shell/MonitorSwitch.h"

#include "settings/FaceVariables.h"
#include "settings/modSettings.h"
#include "shell/MonitorPort.h"
#include "shell/ShellLog.h"

MonitorSwitch::MonitorSwitch(MonitorPort& monitor, modSettings& settings, VariableWriter SetMovieVariable,
    std::function<void(std::string)> setStatusText)
    : m_monitor(monitor)
    , m_settings(settings)
    , m_setVariable(std::move(SetMovieVariable))
    , m_setStatusText(std::move(setStatusText))
{
}

void MonitorSwitch::Monitor(bool bState)
{
    m_monitor.Monitor(bState);
    m_settings.setMonitorOn(bState);
    // Assumed to work at each switch; cannotWatch() takes it back when there is a reason.
    m_settings.setMonitorWorking(true);
    const QString why = bState ? m_monitor.whyNotWatching() : QString();
    if (!why.isEmpty()) {
        cannotWatch(why);
    } else if (m_toldCannotWatch) {
        // The status line is cleared only after cannotWatch() has written to it.
        m_toldCannotWatch = false;
        m_setStatusText({});
    }
}

void MonitorSwitch::agentCannotWatch(const QString& reason)
{
    if (m_settings.MonitorOn())
        cannotWatch(reason);
}

void MonitorSwitch::cannotWatch(const QString& reason)
{
    qCWarning(lcShell).noquote() << "Copied addresses cannot arrive:" << reason;
    // MonitorOn stays as it was set; only the working flag and the shown switch go off.
    m_settings.setMonitorWorking(false);
    m_toldCannotWatch = true;
    m_setVariable(facevariables::AutoToDownloadList, "0");
    m_setStatusText(tr("Clipboard watching is off: %1").arg(reason).toStdString());
}
