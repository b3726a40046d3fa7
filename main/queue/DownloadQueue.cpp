/*
 * Wires one download queue together and passes settings on to its runner and its transfer
 * component. The limit on connections per server follows from two settings held by different
 * parts, so it is worked out again whenever either may have changed: at once between runs,
 * otherwise when the runner signals the end of its run.
 */
#include "queue/DownloadQueue.h"

#include "queue/QueueConfig.h"
#include "transfer/TransferSetup.h"

#include <utility>

DownloadQueue::DownloadQueue(
    std::string parseFilePath, const ScreenMaker& makeScreen, QueueRunner::ConnectivityCheck isConnected)
    : m_resolver(m_download.setup(), std::move(parseFilePath))
    , m_screen(makeScreen(m_list, m_download))
    , m_runner(m_list, m_download, m_resolver, m_screen, std::move(isConnected))
    , m_commands(m_list, m_screen, m_runner)
{
    // The runner is also the context object, so the connection ends with it and the captured queue
    // is not used afterwards.
    QObject::connect(&m_runner, &QueueRunner::runEnded, &m_runner, [this] {
        // What changed during the run holds from now on; nothing changes when nothing did.
        holdServerLimit();
    });
}

void DownloadQueue::configure(const QueueConfig& config)
{
    if (config.folder)
        m_runner.setDownloadFolder(*config.folder);
    m_runner.setContinueParts(config.continueParts);
    m_runner.setStreamHeightLimit(config.streamHeightLimit);
    m_runner.setAnySite(config.anySite);
    m_runner.setUserAgent(config.userAgent);
    m_download.setConnectionLimit(config.connections);
    m_download.setSpeedLimit(config.speedLimit);
    m_download.setProxy(config.proxy);
    m_download.setRetryPolicy(config.retry);
    m_download.setTrashReplaced(config.trashReplaced);
    m_runner.setSimultaneousDownloads(config.simultaneous);
    // Comes last because it reads back the connection limit and the simultaneous count set above.
    holdServerLimit();
}

void DownloadQueue::setConnections(int connections)
{
    m_download.setConnectionLimit(connections);
    holdServerLimitSoon();
}

void DownloadQueue::setSimultaneousDownloads(int count)
{
    m_runner.setSimultaneousDownloads(count);
    holdServerLimitSoon();
}

void DownloadQueue::holdServerLimitSoon()
{
    // A run under way keeps the table that its requests are counted in, to its end.
    if (!m_runner.Downloading())
        holdServerLimit();
}

void DownloadQueue::holdServerLimit()
{
    // With 3 items at once and 4 connections the server limit is 4; with 1 item it is 0.
    m_download.setup()->setServerLimit(
        m_runner.simultaneousDownloads() > 1 ? m_download.connectionLimit() : 0);
}
