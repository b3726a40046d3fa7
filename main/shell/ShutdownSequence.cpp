#include "shell/ShutdownSequence.h"

#include "listview/Prompt.h"
#include "queue/ListStore.h"
#include "queue/QueueRunner.h"
#include "settings/modSettings.h"
#include "shell/SysTray.h"
#include "shell/WindowGeometry.h"
#include "shell/WindowScreen.h"
#include "shell/modhook.h"

#include <QTimer>
#include <QWidget>

ShutdownSequence::ShutdownSequence(Parts parts)
    : m_parts(std::move(parts))
{
}

void ShutdownSequence::shutDown(bool askAboutTheRun)
{
    if (m_stage != Stage::Open) {
        // The session ends while the question waits: the box goes, and the shutdown
        // that asked it goes on whatever its answer.
        if (!askAboutTheRun && m_stage == Stage::AskingAboutRun) {
            m_stage = Stage::AskingButEnding;
            m_parts.prompt.dismiss();
        }
        return;
    }
    QueueRunner& runner = m_parts.runner;
    if (askAboutTheRun && runner.Downloading() && runner.runState() == RunState::Running) {
        m_stage = Stage::AskingAboutRun;
        m_parts.screen.setClosing(true);
        runner.askToCancel([this](bool yes) { answeredAboutRun(yes); });
        m_parts.screen.setClosing(false);
        return;
    }
    m_stage = Stage::Ended;
    close();
}

void ShutdownSequence::answeredAboutRun(bool yes)
{
    // No: the user wants the run, and with it the program, to go on.
    if (!yes && m_stage == Stage::AskingAboutRun) {
        m_stage = Stage::Open;
        return;
    }
    if (m_stage == Stage::Ended)
        return;
    m_stage = Stage::Ended;
    close();
}

void ShutdownSequence::close()
{
    QueueRunner& runner = m_parts.runner;
    runner.tmrDownload().stop();
    m_parts.tmrend.stop();
    m_parts.stopIntake();
    m_parts.hooks.StopHook();
    m_parts.geometry.keepSize();
    m_parts.Monitor(false);
    // Monitoring off is for this shutdown only: whatever the user does next, it is not stored.
    m_parts.settings.closeStore();
    m_parts.unloadMenu();
    // A transfer still under way is given up; its item is taken again at the next start.
    if (runner.Downloading())
        runner.abandonRun();
    m_parts.store.save();
    m_parts.store.close();
    m_parts.tray.setIntray(false);
    m_parts.window.hide();
    m_parts.quit();
}
