#include "shell/WindowScreen.h"

#include "listview/DownloadListController.h"
#include "listview/Prompt.h"
#include "queue/ItemTexts.h"
#include "queue/ProgressTexts.h"
#include "settings/FaceVariables.h"
#include "shell/FlashHost.h"
#include "shell/ToggleCaption.h"
#include "shell/frmMenu.h"

#include <QAction>
#include <utility>

using namespace facevariables;

WindowScreen::WindowScreen(
    DownloadListController& view, FlashHost& flash, Prompt& prompt, std::function<frmMenu*()> menu)
    : m_view(view)
    , m_flash(flash)
    , m_prompt(prompt)
    , m_menu(std::move(menu))
{
    m_noticeTimer.setSingleShot(true);
    m_noticeTimer.setInterval(std::chrono::seconds(4));
    QObject::connect(&m_noticeTimer, &QTimer::timeout, &m_noticeTimer, [this] { showStatusLine(); });
}

void WindowScreen::refreshList()
{
    m_view.refreshList();
}

void WindowScreen::showCurrentItem(ItemId id)
{
    m_view.followItem(id);
}

void WindowScreen::setVariables(std::initializer_list<const char*> names, const char* value)
{
    for (const char* name : names)
        m_flash.SetVariable(name, value);
}

void WindowScreen::showRunState(RunState state)
{
    const RunState shown = std::exchange(m_shownState, state);
    // The newest failure is said once the run is over, and not during one.
    if ((shown == RunState::Idle) != (state == RunState::Idle))
        showStatusLine();
    if (frmMenu* menu = m_menu())
        menu->mnuDownload()->setText(QString::fromLatin1(togglecaption::of(state)));
    // The face's buttons and tabs take their three variables in the order of each change.
    switch (state) {
    case RunState::Running:
        setVariables({ DownloadButton, StartDownload, DownloadTab }, "0");
        // A run that begins while the About view shows brings the Download tab forward.
        if (m_currentView == "About")
            m_flash.SetVariable(DownloadButtonTab, "1");
        break;
    case RunState::Cancelling:
        setVariables({ DownloadButton, StartDownload, DownloadTab }, "1");
        break;
    case RunState::Idle:
        // After a cancel the face shows idle already.
        if (shown == RunState::Running)
            setVariables({ StartDownload, DownloadButton, DownloadTab }, "1");
        break;
    }
}

void WindowScreen::showStartRefused()
{
    m_flash.SetVariable(StartDownload, "1");
}

void WindowScreen::warn(const std::string& text, const std::string& title, Icon icon)
{
    m_prompt.warn(text, title, icon);
}

void WindowScreen::ask(const std::string& text, Answered answered)
{
    m_prompt.ask(text, m_closing ? Prompt::Asker::Close : Prompt::Asker::Command, std::move(answered));
}

void WindowScreen::withdrawQuestion()
{
    m_prompt.withdrawQuestions();
}

void WindowScreen::explainFailure(ItemId, const std::string& reason)
{
    m_failureToTell = reason;
    m_view.explainFailure(reason);
}

void WindowScreen::showNotSupported(int count)
{
    (void)count;
    showNotice(itemtexts::NotSupportedHint);
}

void WindowScreen::showNotice(const std::string& text)
{
    m_notice = text;
    // Started before the line is drawn, since shownStatus() goes by the running timer. A second
    // notice restarts the full four seconds.
    m_noticeTimer.start();
    showStatusLine();
}

void WindowScreen::withdrawNotice(const std::string& text)
{
    if (!m_noticeTimer.isActive() || m_notice != text)
        return;
    m_noticeTimer.stop();
    showStatusLine();
}

void WindowScreen::setStatusText(std::string text)
{
    // Progress that reads the same as before causes no new call to the face.
    if (text == m_statusText)
        return;
    m_statusText = std::move(text);
    showStatusLine();
}

void WindowScreen::setSelectedFailure(std::string reason)
{
    m_selectedFailure = std::move(reason);
    showStatusLine();
}

void WindowScreen::setNewestFailure(std::string reason)
{
    m_newestFailure = std::move(reason);
    showStatusLine();
}

std::string WindowScreen::shownStatus() const
{
    if (m_noticeTimer.isActive())
        return m_notice;
    if (!m_selectedFailure.empty())
        return m_selectedFailure;
    // During a run its progress is the news; the failed row stands out in the list meanwhile.
    if (m_newestFailure.empty() || m_shownState != RunState::Idle)
        return m_statusText;
    return m_statusText.empty() ? m_newestFailure : m_statusText + " \u00b7 " + m_newestFailure;
}

void WindowScreen::showStatusLine()
{
    m_flash.SetVariable(StatusText, shownStatus());
}

std::string WindowScreen::summaryText(const RunSummary& summary)
{
    std::string text
        = std::string(summary.cancelled ? "Stopped: " : "") + std::to_string(summary.complete) + " complete";
    // "0 failed" is no news.
    if (summary.failed > 0)
        text += ", " + std::to_string(summary.failed) + " failed";
    return text;
}

void WindowScreen::showRunProgress(const RunProgress& progress)
{
    setStatusText(progresstexts::runProgress(progress));
    if (m_setTrayTip)
        m_setTrayTip("Tarvik: " + m_statusText);
}

void WindowScreen::showRunSummary(const RunSummary& summary)
{
    setStatusText(summaryText(summary));
    if (m_setTrayTip)
        m_setTrayTip("Tarvik: " + m_statusText);
}
