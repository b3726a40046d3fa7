#pragma once

// The ordered list of addresses to download: display order and work order.
// IDs run 1..n in list order; no address is added twice (exact text); at most
// 32,767 items, the largest ID in 16 bits. An empty list owns no storage.

#include "queue/DownloadItem.h"

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

class DownloadList {
public:
    static constexpr int MaxItems = 32767;

    // Appends an item; empty status becomes "Waiting", empty size "????". True when appended
    // or already present, false when the list is full.
    bool AddItem(const std::string& url, const std::string& fileName, const std::string& status,
        const std::string& fileSize);
    // Overwrites each given (non-empty) field of the item with that ID. Always true.
    bool SetItem(int id, const std::string& url, const std::string& fileName, const std::string& status,
        const std::string& fileSize);
    // Removes the item with that ID by rebuilding the list. False when the list was empty.
    bool RemoveItem(int id);
    void MoveItemUp(int id);
    void MoveItemDown(int id);
    bool IsListEmpty() const;

    // Positional access for the runner and the view. A reference from the writable at() is good
    // until the next call that changes the list.
    int count() const { return static_cast<int>(m_items.size()); }
    int upperBound() const { return count() - 1; }
    DownloadItem& at(int position)
    {
        // The caller may rewrite the address at any time from now on.
        m_addressesKnown = false;
        return m_items.at(static_cast<std::size_t>(position));
    }
    const DownloadItem& at(int position) const { return m_items.at(static_cast<std::size_t>(position)); }
    const std::vector<DownloadItem>& items() const { return m_items; }
    std::size_t capacity() const { return m_items.capacity(); }

private:
    bool hasAddress(const std::string& url) const;
    void releaseStorage();

    std::vector<DownloadItem> m_items;
    // The items' addresses, so that filling or rebuilding a long list does not compare each new
    // address with every item. Only trusted while no address can have changed behind the list's
    // back: from the last time the storage was built afresh until the first writable at() or
    // address change. Otherwise the duplicate test compares with every item.
    std::unordered_set<std::string> m_addresses;
    bool m_addressesKnown = true;
};
