#include "queue/DownloadList.h"

#include "queue/ItemTexts.h"

#include <utility>

bool DownloadList::AddItem(const std::string& url, const std::string& fileName, const std::string& status,
    const std::string& fileSize)
{
    if (contains(url))
        return true;
    if (count() >= MaxItems)
        return false;

    DownloadItem item;
    item.ID = static_cast<std::int16_t>(count() + 1);
    item.Video_URL = url;
    item.FileName = fileName;
    item.Status = status.empty() ? std::string(itemtexts::Waiting) : status;
    item.FileSize = fileSize.empty() ? std::string(itemtexts::UnknownSize) : fileSize;
    m_items.push_back(std::move(item));
    indexAddress(url);
    changed();
    return true;
}

bool DownloadList::SetItem(int id, const std::string& url, const std::string& fileName,
    const std::string& status, const std::string& fileSize)
{
    if (id < 1 || id > count())
        return true;
    const int position = id - 1;
    if (!url.empty())
        setAddress(position, url);
    if (!fileName.empty())
        setFileName(position, fileName);
    if (!status.empty())
        setStatus(position, status);
    if (!fileSize.empty())
        setFileSize(position, fileSize);
    return true;
}

bool DownloadList::RemoveItem(int id)
{
    if (IsListEmpty())
        return false;
    if (m_sharedAddresses == 0) {
        // No two items share an address, so a rebuild would keep every other item:
        // taking the one out and renumbering the rest gives the same list without copying it.
        if (id >= 1 && id <= count()) {
            const auto removed = m_items.begin() + (id - 1);
            unindexAddress(removed->Video_URL);
            for (auto following = m_items.erase(removed); following != m_items.end(); ++following)
                --following->ID;
        }
        if (m_items.empty())
            releaseStorage();
        changed();
        return true;
    }
    // Rebuilding through AddItem renumbers the rest and lets only the first of equal addresses survive.
    std::vector<DownloadItem> previous;
    previous.swap(m_items);
    releaseStorage();
    for (const DownloadItem& item : previous) {
        if (item.ID != id)
            AddItem(item.Video_URL, item.FileName, item.Status, item.FileSize);
    }
    changed();
    return true;
}

void DownloadList::MoveItemUp(int id)
{
    for (std::size_t p = 1; p < m_items.size(); ++p) {
        if (m_items[p].ID == id) {
            std::swap(m_items[p - 1], m_items[p]);
            --m_items[p - 1].ID;
            ++m_items[p].ID;
            changed();
            return;
        }
    }
}

void DownloadList::MoveItemDown(int id)
{
    for (std::size_t p = 0; p + 1 < m_items.size(); ++p) {
        if (m_items[p].ID == id) {
            std::swap(m_items[p], m_items[p + 1]);
            ++m_items[p + 1].ID;
            --m_items[p].ID;
            changed();
            return;
        }
    }
}

bool DownloadList::IsListEmpty() const
{
    return m_items.empty();
}

bool DownloadList::contains(const std::string& url) const
{
    return m_addressCount.contains(url);
}

void DownloadList::setStatus(int position, std::string status)
{
    if (DownloadItem* item = itemAt(position)) {
        item->Status = std::move(status);
        changed();
    }
}

void DownloadList::setFileName(int position, std::string fileName)
{
    if (DownloadItem* item = itemAt(position)) {
        item->FileName = std::move(fileName);
        changed();
    }
}

void DownloadList::setFileSize(int position, std::string fileSize)
{
    if (DownloadItem* item = itemAt(position)) {
        item->FileSize = std::move(fileSize);
        changed();
    }
}

void DownloadList::setFromBrowser(int position)
{
    if (DownloadItem* item = itemAt(position); item && !item->FromBrowser) {
        item->FromBrowser = true;
        changed();
    }
}

void DownloadList::setAddress(int position, std::string url)
{
    DownloadItem* item = itemAt(position);
    if (!item || item->Video_URL == url)
        return;
    unindexAddress(item->Video_URL);
    item->Video_URL = std::move(url);
    indexAddress(item->Video_URL);
    changed();
}

DownloadItem* DownloadList::itemAt(int position)
{
    if (position < 0 || position >= count())
        return nullptr;
    return &m_items[static_cast<std::size_t>(position)];
}

void DownloadList::indexAddress(const std::string& url)
{
    if (++m_addressCount[url] > 1)
        ++m_sharedAddresses;
}

void DownloadList::unindexAddress(const std::string& url)
{
    const auto entry = m_addressCount.find(url);
    if (entry == m_addressCount.end())
        return;
    if (--entry->second == 0)
        m_addressCount.erase(entry);
    else
        --m_sharedAddresses;
}

void DownloadList::releaseStorage()
{
    m_items = std::vector<DownloadItem>();
    m_addressCount = std::unordered_map<std::string, int>();
    m_sharedAddresses = 0;
}
