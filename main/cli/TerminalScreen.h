#pragma once

// The download list on a terminal: on standard error, one line for each
// change of an item's status, and on a terminal a live progress bar for the
// transfer under way, or with several items at once a live line of the whole
// run, in the window's status line's words. Messages go there too; the cancel
// question is never asked, because the terminal asks to cancel only when the
// user has.

#include "queue/DownloadListObserver.h"
#include "queue/ItemState.h"
#include "queue/QueueScreen.h"

#include <QElapsedTimer>
#include <cstdio>
#include <string>
#include <vector>

class Download;
class DownloadList;
struct DownloadItem;

class TerminalScreen : public QueueScreen, private DownloadListObserver {
public:
    TerminalScreen(DownloadList& list, const Download& download, std::FILE* out, bool live);
    ~TerminalScreen() override;

    // Statuses from here on are reported, as the list tells of their changes; what the list
    // shows now is the baseline.
    void beginRun();
    // Ends a progress bar that is still on screen, and the reports.
    void endRun();
    // Whether runs download several items at once: the live line then tells the whole run.
    void setSeveralAtOnce(bool several) { m_severalAtOnce = several; }

    // Nothing: a run's changes are reported as the list tells of them.
    void refreshList() override { }
    void showRunState(RunState state) override;
    void showStartRefused() override;
    void warn(const std::string& text, const std::string& title, Icon icon) override;
    void ask(const std::string& text, Answered answered) override;
    void explainFailure(ItemId id, const std::string& reason) override;
    void showRunProgress(const RunProgress& progress) override;

private:
    void itemsInserted(int first, int last) override;
    void itemsRemoved(int first, int last) override;
    void itemMoved(int from, int to) override;
    void itemChanged(int position, Field field) override;
    void listReset() override;
    // Reports the status change that waits to be said, if any.
    void reportPending();

    // The status with its progress figures left out, so that a transfer is one change.
    static std::string phaseOf(const ItemState& state);
    void report(int position);
    void report(int position, const std::string& phase);
    void printLine(int position, const std::string& phase);
    void drawBar(const DownloadItem& item);
    // The status itself as the live line, for a wait before a retry.
    void drawText(const DownloadItem& item);
    // The run's own line, as the window's status line says it, while items transfer.
    void drawRun();
    // Whether a live line is due again: at once when none is shown, else after a while.
    bool redrawDue();
    void clearBar();

    DownloadList& m_list;
    const Download& m_download;
    std::FILE* m_out;
    bool m_live;
    bool m_running = false;
    bool m_severalAtOnce = false;
    // Where the run was when it last said so.
    RunProgress m_progress;
    // A status change not said yet: the item, and its phase then.
    struct Pending {
        ItemId id = ItemId::None;
        std::string phase;
    };
    Pending m_pending;
    // The phase last reported of each item, by position.
    std::vector<std::string> m_reported;

    bool m_barShown = false;
    QElapsedTimer m_sinceDraw;
    QElapsedTimer m_sinceStart;
};
