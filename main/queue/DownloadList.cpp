#include "queue/DownloadList.h"

#include "queue/ItemTexts.h"

#include <algorithm>
#include <utility>

bool DownloadList::AddItem(const std::string& url, const std::string& fileName, const std::string& status,
    const std::string& fileSize)
{
    if (hasAddress(url))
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
    if (m_addressesKnown)
        m_addresses.insert(url);
    return true;
}

bool DownloadList::SetItem(int id, const std::string& url, const std::string& fileName,
    const std::string& status, const std::string& fileSize)
{
    if (id < 1 || id > count())
        return true;
    DownloadItem& item = m_items[static_cast<std::size_t>(id - 1)];
    if (!url.empty()) {
        item.Video_URL = url;
        m_addressesKnown = false;
    }
    if (!fileName.empty())
        item.FileName = fileName;
    if (!status.empty())
        item.Status = status;
    if (!fileSize.empty())
        item.FileSize = fileSize;
    return true;
}

bool DownloadList::RemoveItem(int id)
{
    if (IsListEmpty())
        return false;
    if (m_addressesKnown) {
        // No two items can share an address, so the rebuild below would keep every other item:
        // taking the one out and renumbering the rest gives the same list without copying it.
        if (id >= 1 && id <= count()) {
            const auto removed = m_items.begin() + (id - 1);
            m_addresses.erase(removed->Video_URL);
            for (auto following = m_items.erase(removed); following != m_items.end(); ++following)
                --following->ID;
        }
        if (m_items.empty())
            releaseStorage();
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
    return true;
}

void DownloadList::MoveItemUp(int id)
{
    for (std::size_t p = 1; p < m_items.size(); ++p) {
        if (m_items[p].ID == id) {
            std::swap(m_items[p - 1], m_items[p]);
            --m_items[p - 1].ID;
            ++m_items[p].ID;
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
            return;
        }
    }
}

bool DownloadList::IsListEmpty() const
{
    return m_items.empty();
}

bool DownloadList::hasAddress(const std::string& url) const
{
    if (m_addressesKnown)
        return m_addresses.contains(url);
    return std::ranges::any_of(m_items, [&](const DownloadItem& item) { return item.Video_URL == url; });
}

void DownloadList::releaseStorage()
{
    m_items = std::vector<DownloadItem>();
    m_addresses = std::unordered_set<std::string>();
    // No reference into the new storage has been handed out yet.
    m_addressesKnown = true;
}
