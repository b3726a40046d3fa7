#pragma once

// The download queue as each front end has it: the list, the one transfer
// component, the resolver that fetches pages through it, the front end's
// screen over the list, the runner over all of them and the list commands.
// Each part is built from those before it, in that order, and they go in the
// opposite order; the front end makes and keeps its screen when asked to.

#include "queue/DownloadList.h"
#include "queue/ListCommands.h"
#include "queue/QueueRunner.h"
#include "resolve/LinkResolver.h"
#include "transfer/Download.h"

#include <functional>
#include <string>

struct QueueConfig;
class QueueScreen;

class DownloadQueue {
public:
    // Called once, while the queue is built: the front end's screen over the list, which the
    // front end keeps for longer than the queue.
    using ScreenMaker = std::function<QueueScreen&(DownloadList& list, Download& download)>;

    // parseFilePath: where fetched pages are kept.
    DownloadQueue(std::string parseFilePath, const ScreenMaker& makeScreen,
        QueueRunner::ConnectivityCheck isConnected = {});

    DownloadQueue(const DownloadQueue&) = delete;
    DownloadQueue& operator=(const DownloadQueue&) = delete;

    // Sets the runner and the transfer up as config says; before a run.
    void configure(const QueueConfig& config);
    // Connections to one file at most, from the next transfer on.
    void setConnections(int connections);
    // How many items a run downloads at once, from the next run on.
    void setSimultaneousDownloads(int count);

    DownloadList& list() { return m_list; }
    const DownloadList& list() const { return m_list; }
    Download& download() { return m_download; }
    LinkResolver& resolver() { return m_resolver; }
    QueueScreen& screen() { return m_screen; }
    QueueRunner& runner() { return m_runner; }
    ListCommands& commands() { return m_commands; }

private:
    // With several items at once, a server's connections are counted over all of them; one
    // item at a time keeps to its file's own limit.
    void holdServerLimit();
    // Now between runs, at the end of the run under way.
    void holdServerLimitSoon();

    // In the order they are built.
    DownloadList m_list;
    Download m_download;
    LinkResolver m_resolver;
    QueueScreen& m_screen;
    QueueRunner m_runner;
    ListCommands m_commands;
};
