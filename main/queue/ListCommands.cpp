#include "ListCommands.h"

#include "DownloadList.h"
#include "ItemTexts.h"
#include "QueueRunner.h"
#include "QueueScreen.h"
#include "SiteTable.h"

ListCommands::ListCommands(DownloadList& list, QueueScreen& screen, QueueRunner& runner)
    : m_list(list)
    , m_screen(screen)
    , m_runner(runner)
{
}

void ListCommands::AddUrlToList(const std::string& address)
{
    if (GetSiteId(address) == site::Unsupported)
        m_list.AddItem(address, itemtexts::Error, "Link is not supported", itemtexts::UnknownSize);
    else
        m_list.AddItem(address, itemtexts::AutoDetect, itemtexts::Waiting, itemtexts::UnknownSize);
    m_screen.refreshList();
    // The refresh rebuilt the rows; the run's row reference must follow.
    if (m_runner.Downloading())
        m_runner.FindCurrentRow();
}
