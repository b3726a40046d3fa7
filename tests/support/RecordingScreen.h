#pragma once

// A screen for the runner's tests: it keeps everything the runner shows, and
// lets a test act in the middle of a run, as a user would.

#include "queue/DownloadList.h"
#include "queue/QueueScreen.h"

#include <functional>
#include <string>
#include <vector>

class RecordingScreen : public QueueScreen {
public:
    struct Message {
        std::string text;
        std::string title;
        Icon icon;
        bool operator==(const Message&) const = default;
    };
    // A status cell write, with the address of the item that the row showed then.
    struct CellWrite {
        std::string address;
        std::string status;
    };

    explicit RecordingScreen(const DownloadList& list)
        : m_list(list)
    {
    }

    void refreshList() override
    {
        std::vector<std::string> statuses;
        for (const DownloadItem& item : m_list.items())
            statuses.push_back(item.statusText());
        refreshes.push_back(std::move(statuses));
        if (onRefresh)
            onRefresh();
    }
    bool findCurrentRow(int id) override
    {
        row = id >= 1 && id <= m_list.count() ? id : 0;
        return row != 0;
    }
    void forgetCurrentRow() override { row = 0; }
    void showCurrentRowStatus(const std::string& status) override
    {
        cells.push_back({ row ? m_list.at(row - 1).Video_URL : std::string(), status });
        if (onStatus)
            onStatus(status);
    }
    void showRunState(RunState state) override { runStates.push_back(state); }
    void showStartRefused() override { ++refusedStarts; }
    // For a part that writes the face's variables through its own port.
    void SetMovieVariable(const std::string& name, const std::string& value)
    {
        variables.push_back(name + "=" + value);
    }
    void warn(const std::string& text, const std::string& title, Icon icon) override
    {
        messages.push_back({ text, title, icon });
    }
    bool confirm(const std::string& text) override
    {
        questions.push_back(text);
        return answer;
    }
    void explainFailure(const std::string& reason) override { failures.push_back(reason); }
    void showNotice(const std::string& text) override { notices.push_back(text); }
    void showNotSupported(int count) override { notSupported.push_back(count); }
    void showRunProgress(const RunProgress& progress) override { progresses.push_back(progress); }
    void showRunSummary(const RunSummary& summary) override { summaries.push_back(summary); }

    // Statuses written into the current row's cell, in order.
    std::vector<std::string> cellStatuses() const
    {
        std::vector<std::string> statuses;
        for (const CellWrite& write : cells)
            statuses.push_back(write.status);
        return statuses;
    }
    // Every status that item position showed at a refresh, in order, without repeats.
    std::vector<std::string> statusesAtRefresh(int position) const
    {
        std::vector<std::string> statuses;
        for (const auto& refresh : refreshes) {
            if (position < static_cast<int>(refresh.size())
                && (statuses.empty() || statuses.back() != refresh[position]))
                statuses.push_back(refresh[position]);
        }
        return statuses;
    }

    bool answer = true;
    int row = 0;
    std::vector<std::vector<std::string>> refreshes;
    std::vector<CellWrite> cells;
    std::vector<std::string> variables;
    std::vector<Message> messages;
    std::vector<std::string> questions;
    std::vector<RunState> runStates;
    int refusedStarts = 0;
    std::vector<std::string> failures;
    std::vector<std::string> notices;
    std::vector<int> notSupported;
    std::vector<RunProgress> progresses;
    std::vector<RunSummary> summaries;
    std::function<void(const std::string&)> onStatus;
    std::function<void()> onRefresh;

private:
    const DownloadList& m_list;
};
