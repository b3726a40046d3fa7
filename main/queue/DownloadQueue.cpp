/*
 * Wires the parts together by reference; makeScreen runs before the runner and the commands exist,
 * so it receives neither.
 */
#include "queue/DownloadQueue.h"

#include <utility>

DownloadQueue::DownloadQueue(
    std::string parseFilePath, const ScreenMaker& makeScreen, QueueRunner::ConnectivityCheck isConnected)
    : m_resolver(m_download, std::move(parseFilePath))
    , m_screen(makeScreen(m_list, m_download))
    , m_runner(m_list, m_download, m_resolver, m_screen, std::move(isConnected))
    , m_commands(m_list, m_screen, m_runner)
{
}
