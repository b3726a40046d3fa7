#pragma once

// The ordered list of addresses to download: display order and work order.
// IDs run 1..n in list order; no address is added twice (exact text); at most
// 32,767 items, the largest ID in 16 bits. An empty list owns no storage.
// Reads are const; every write goes through a call of the list, which keeps
// its index of addresses, so that a long list is filled in linear time
// before, during and after a run.

#include "queue/DownloadItem.h"

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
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
    // Removes the item with that ID and renumbers the rest. False when the list was empty. Of
    // items that came to share an address, only the first survives, as a rebuild leaves them.
    bool RemoveItem(int id);
    void MoveItemUp(int id);
    void MoveItemDown(int id);
    bool IsListEmpty() const;
    // Whether an item has exactly this address.
    bool contains(const std::string& url) const;

    // The fields of the item at a position (0-based); a position outside the list changes nothing.
    void setStatus(int position, std::string status);
    void setFileName(int position, std::string fileName);
    void setFileSize(int position, std::string fileSize);
    void setAddress(int position, std::string url);
    void setFromBrowser(int position);

    // Called after each change of the list: an item added, removed or moved, a field written.
    void setChangeListener(std::function<void()> listener) { m_changed = std::move(listener); }

    // Positional access for the runner and the view. A reference is good until the next
    // call that adds, removes or moves items.
    int count() const { return static_cast<int>(m_items.size()); }
    int upperBound() const { return count() - 1; }
    const DownloadItem& at(int position) const { return m_items.at(static_cast<std::size_t>(position)); }
    const std::vector<DownloadItem>& items() const { return m_items; }
    std::size_t capacity() const { return m_items.capacity(); }

private:
    DownloadItem* itemAt(int position);
    void indexAddress(const std::string& url);
    void unindexAddress(const std::string& url);
    void releaseStorage();
    void changed()
    {
        if (m_changed)
            m_changed();
    }

    std::vector<DownloadItem> m_items;
    std::function<void()> m_changed;
    // How many items hold each address, so that the duplicate test never walks the list.
    std::unordered_map<std::string, int> m_addressCount;
    // Items whose address an earlier item holds too (an address given to an item later).
    int m_sharedAddresses = 0;
};
