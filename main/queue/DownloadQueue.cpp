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
    // With several items at once, a server's connections are counted over all of them; one
    // item at a time keeps to its file's own limit.
    m_download.setup()->setServerLimit(config.simultaneous > 1 ? config.connections : 0);
}
