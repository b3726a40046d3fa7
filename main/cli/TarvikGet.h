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

class SpeedLimit;

class TarvikGet : public QObject {
    Q_OBJECT
public:
    // parseFilePath: where the fetched pages are kept. table is null when standard output
    // was closed: the table then cannot be written, which the exit status says.
    TarvikGet(std::string parseFilePath, std::FILE* table, std::FILE* messages, bool live);

    // One run over the addresses into folder; the exit status.
    int download(const CommandLine& line, const std::string& folder);
    // Connections to one file at most.
    void setConnectionLimit(int limit) { m_queue.download().setConnectionLimit(limit); }
    // The most bytes a second that all the run's transfers receive together; 0 for no limit.
    void setSpeedLimit(std::int64_t bytesPerSecond);
    // The tallest picture of a stream of many pieces, nullopt for the best.
    void setStreamHeightLimit(std::optional<int> limit) { m_queue.runner().setStreamHeightLimit(limit); }
    // How every request of the run reaches the network.
    void setProxy(const ProxyChoice& proxy) { m_queue.download().setProxy(proxy); }
    // Prints the result of resolving address; the exit status.
    int resolve(std::string address);
    // Prints how address is read, its page taken from pageFile when not empty; 0 when a video
    // was found, 1 when not, 2 when the file cannot be read.
    int explain(const std::string& address, const std::string& pageFile);
    // Any Site, and the agent text of every request ("" for each kind's own).
    void setAnySite(bool on) { m_queue.runner().setAnySite(on); }
    void setUserAgent(const std::string& agent)
    {
        m_userAgent = agent;
        m_queue.runner().setUserAgent(agent);
    }

private:
    void onSignal(int signalNumber);
    // False, with a message, when the table could not be written whole.
    bool printTable();
    bool tableWritten(bool printed) const;
    // Adds address unless the list is full; false when it is left out.
    bool add(const std::string& address);

    // Given to the queue's Download.
    std::shared_ptr<SpeedLimit> m_speedLimit;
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
    std::string m_userAgent;
};
