#pragma once

// The runner's screen in the window: the grid shows the list, the face shows
// the run's state through its variables, message boxes ask and warn, and the
// tray menu's start/stop entry reads as the toggle does.

#include "queue/QueueScreen.h"

#include <QTimer>
#include <functional>
#include <string>
#include <utility>

class DownloadListController;
class FlashHost;
class Prompt;
class frmMenu;

class WindowScreen : public QueueScreen {
public:
    WindowScreen(
        DownloadListController& view, FlashHost& flash, Prompt& prompt, std::function<frmMenu*()> menu);

    void refreshList() override;
    void showCurrentItem(ItemId id) override;
    void showRunState(RunState state) override;
    void showStartRefused() override;
    void warn(const std::string& text, const std::string& title, Icon icon) override;
    void ask(const std::string& text, Answered answered) override;
    void withdrawQuestion() override;
    // While the close asks about the run, its question's buttons say that the answer quits.
    void setClosing(bool closing) { m_closing = closing; }
    void explainFailure(ItemId id, const std::string& reason) override;
    // The reason last explained, once: for the notice of the failure that follows it.
    std::string takeFailureReason() { return std::exchange(m_failureToTell, {}); }
    void showNotSupported(int count) override;
    // In the status line and the tray's tooltip: "Item 2 of 5 · 1.2 MB/s · 0:42 left".
    void showRunProgress(const RunProgress& progress) override;
    // "4 complete, 1 failed", until the next run.
    void showRunSummary(const RunSummary& summary) override;
    // The tray icon's tooltip follows the run.
    void setTrayTip(std::function<void(const std::string&)> setTip) { m_setTrayTip = std::move(setTip); }
    // The status line's text at a run's end.
    static std::string summaryText(const RunSummary& summary);

    // In the status line for a few seconds.
    void showNotice(const std::string& text) override;
    // The notice of text, while it shows, goes before its time: what it said no longer holds.
    void withdrawNotice(const std::string& text);
    // The status line's text when no notice is shown; empty for the line's own.
    void setStatusText(std::string text);
    // Why the selected row's item failed: said instead of the status text; empty for none.
    void setSelectedFailure(std::string reason);
    // Why the item that failed last failed, while nothing is selected: said after the status
    // text when no run goes; empty for none.
    void setNewestFailure(std::string reason);
    // What the status line shows now: a notice, else a selected row's failure, else the
    // status text with the newest failure after it.
    std::string shownStatus() const;

    // The view that the face reported last: empty at start, then "Download" or "About".
    void setCurrentView(std::string view) { m_currentView = std::move(view); }
    const std::string& CurrentView() const { return m_currentView; }

private:
    void setVariables(std::initializer_list<const char*> names, const char* value);
    void showStatusLine();

    DownloadListController& m_view;
    FlashHost& m_flash;
    Prompt& m_prompt;
    // The menu is loaded after the window's layout, and unloaded at shutdown.
    std::function<frmMenu*()> m_menu;
    RunState m_shownState = RunState::Idle;
    bool m_closing = false;
    std::string m_currentView;
    std::function<void(const std::string&)> m_setTrayTip;
    std::string m_statusText;
    std::string m_selectedFailure;
    std::string m_newestFailure;
    std::string m_notice;
    std::string m_failureToTell;
    QTimer m_noticeTimer;
};
