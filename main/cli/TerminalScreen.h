#pragma once

// The download list on a terminal: on standard error, one line for each
// change of an item's status, and on a terminal a live progress bar for the
// transfer under way. Messages go there too; the cancel question is never
// asked, because the terminal asks to cancel only when the user has.

#include "queue/ItemState.h"
#include "queue/QueueScreen.h"

#include <QElapsedTimer>
#include <cstdio>
#include <string>
#include <vector>

class Download;
class DownloadList;
struct DownloadItem;

class TerminalScreen : public QueueScreen {
public:
    TerminalScreen(const DownloadList& list, const Download& download, std::FILE* out, bool live);

    // Statuses from here on are reported; what the list shows now is the baseline.
    void beginRun();
    // Ends a progress bar that is still on screen.
    void endRun();

    void refreshList() override;
    bool findCurrentRow(int id) override;
    void forgetCurrentRow() override;
    void showCurrentRowStatus(const std::string& status) override;
    void showRunState(RunState state) override;
    void showStartRefused() override;
    void warn(const std::string& text, const std::string& title, Icon icon) override;
    bool confirm(const std::string& text) override;
    void explainFailure(const std::string& reason) override;

private:
    // The status with its progress figures left out, so that a transfer is one change.
    static std::string phaseOf(const ItemState& state);
    void report(int position);
    void printLine(int position, const std::string& phase);
    void drawBar(const DownloadItem& item);
    // The status itself as the live line, for a wait before a retry.
    void drawText(const DownloadItem& item);
    void clearBar();

    const DownloadList& m_list;
    const Download& m_download;
    std::FILE* m_out;
    bool m_live;
    bool m_running = false;
    int m_row = 0;
    std::vector<std::string> m_reported;

    bool m_barShown = false;
    QElapsedTimer m_sinceDraw;
    QElapsedTimer m_sinceStart;
};
