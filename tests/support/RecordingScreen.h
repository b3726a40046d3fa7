#pragma once

// A screen for the runner's tests: it keeps everything the runner shows, and
// lets a test act in the middle of a run, as a user would.

#include "queue/DownloadList.h"
#include "queue/DownloadListObserver.h"
#include "queue/ItemTexts.h"
#include "queue/QueueScreen.h"

#include <functional>
#include <string>
#include <vector>

class RecordingScreen : public QueueScreen, private DownloadListObserver {
public:
    struct Message {
        std::string text;
        std::string title;
        Icon icon;
        bool operator==(const Message&) const = default;
    };
    // A status that an item came to show, with the item's address then.
    struct StatusShown {
        std::string address;
        std::string status;
    };

    // Hears of every change of list, which it outlives.
    explicit RecordingScreen(DownloadList& list)
        : m_list(list)
    {
        list.addObserver(this);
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
    void showCurrentItem(ItemId id) override { currentItems.push_back(id); }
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
    void ask(const std::string& text, Answered answered) override
    {
        questions.push_back(text);
        if (holdAnswers)
            waiting.push_back(std::move(answered));
        else if (answered)
            answered(answer);
    }
    // Answers the oldest question still waiting, as a user would later.
    void answerWaiting(bool yes)
    {
        if (waiting.empty())
            return;
        const Answered answered = std::move(waiting.front());
        waiting.erase(waiting.begin());
        if (answered)
            answered(yes);
    }
    void explainFailure(ItemId, const std::string& reason) override { failures.push_back(reason); }
    void showNotice(const std::string& text) override { notices.push_back(text); }
    void showNotSupported(int count) override { notSupported.push_back(count); }
    void showRunProgress(const RunProgress& progress) override { progresses.push_back(progress); }
    void showRunSummary(const RunSummary& summary) override { summaries.push_back(summary); }

    // The progress that the items came to show, in order.
    std::vector<std::string> cellStatuses() const
    {
        std::vector<std::string> statuses;
        for (const StatusShown& write : cells)
            statuses.push_back(write.status);
        return statuses;
    }
    // Every status that the item at position came to show, in order.
    std::vector<std::string> statusesOf(int position) const
    {
        std::vector<std::string> statuses;
        for (const StatusShown& write : shown) {
            if (write.address == m_list.at(position).Video_URL)
                statuses.push_back(write.status);
        }
        return statuses;
    }

    bool answer = true;
    // Questions wait for answerWaiting instead of being answered at once.
    bool holdAnswers = false;
    std::vector<Answered> waiting;
    // The items that the run said it works on, None between them.
    std::vector<ItemId> currentItems;
    std::vector<std::vector<std::string>> refreshes;
    // Every status shown, and the progress among them (a page fetch's, a transfer's, a wait's).
    std::vector<StatusShown> shown;
    std::vector<StatusShown> cells;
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
    void itemChanged(int position, Field field) override
    {
        if (field != Field::Status)
            return;
        const DownloadItem& item = m_list.at(position);
        shown.push_back({ item.Video_URL, item.statusText() });
        // The progress of a page fetch, a transfer or a wait, as the row's cell shows it.
        const ItemPhase phase = item.state.phase;
        if ((phase != ItemPhase::Preparing && phase != ItemPhase::Transferring
                && phase != ItemPhase::Retrying)
            || item.statusText() == itemtexts::StartDownloading)
            return;
        cells.push_back({ item.Video_URL, item.statusText() });
        if (onStatus)
            onStatus(item.statusText());
    }

    const DownloadList& m_list;
};
