#pragma once

// tarvik-get: the download run of the window, driven from a terminal.

#include "cli/CommandLine.h"
#include "cli/TerminalScreen.h"
#include "platform/TerminationSignals.h"
#include "queue/DownloadQueue.h"

#include <QObject>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

class DownloadFolderSetting;
struct QueueConfig;

class TarvikGet : public QObject {
    Q_OBJECT
public:
    // parseFilePath: where the fetched pages are kept. table is null when standard output
    // was closed: the table then cannot be written, which the exit status says.
    TarvikGet(std::string parseFilePath, std::FILE* table, std::FILE* messages, bool live);

    // Sets the run up; its folder's owner outlives this.
    void configure(const QueueConfig& config);
    // One run over the addresses into the configured folder; the exit status.
    int download(const CommandLine& line);
    // Prints the result of resolving address; the exit status.
    int resolve(std::string address);
    // Prints how address is read, its page taken from pageFile when not empty; 0 when a video
    // was found, 1 when not, 2 when the file cannot be read.
    int explain(const std::string& address, const std::string& pageFile);

private:
    void onSignal(int signalNumber);
    // False, with a message, when the table could not be written whole.
    bool printTable();
    bool tableWritten(bool printed) const;
    // Adds address unless the list is full; false when it is left out.
    bool add(const std::string& address);

    std::FILE* m_table;
    std::FILE* m_messages;
    // Made by m_queue as its screen; declared before it, so that it outlives it.
    std::unique_ptr<TerminalScreen> m_screen;
    DownloadQueue m_queue;
    TerminationSignals m_signals;
    int m_signalNumber = 0;
    // The addresses given so far, to tell one given twice from one that the full list left out.
    std::unordered_set<std::string> m_given;
    int m_leftOut = 0;
    // The table ends each line with the Complete file's SHA-256.
    bool m_sha256 = false;
    // The agent text of every request ("" for each kind's own), for --explain.
    std::string m_userAgent;
    const DownloadFolderSetting* m_folder = nullptr;
};
