#pragma once

// The face's commands: each name, compared exactly and case for case, runs
// one operation of the window, the list, the runner or the settings. A name
// outside the table is ignored without a word.

#include <functional>
#include <string>
#include <unordered_map>

class DownloadListController;
class ListCommands;
class QueueRunner;
class WindowActions;
class WindowScreen;
class modSettings;

class FlashCommands {
public:
    using VariableReader = std::function<std::string(const std::string& name)>;

    struct Parts {
        WindowActions& window;
        VariableReader GetVariable;
        QueueRunner& runner;
        WindowScreen& screen;
        ListCommands& commands;
        DownloadListController& view;
        modSettings& settings;
    };

    explicit FlashCommands(Parts parts);

    void Flash_FSCommand(const std::string& command, const std::string& args);

private:
    void addDownloadUrl();
    void switchMonitoring(bool on);
    // "Any Site" on or off, for the run and for the next start.
    void switchAnySite(bool on);

    Parts m_parts;
    std::unordered_map<std::string, std::function<void()>> m_table;
};
