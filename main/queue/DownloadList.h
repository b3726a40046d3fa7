#pragma once

// The ordered list of addresses to download: display order and work order.
// IDs run 1..n in list order; no address is added twice (exact text); at most
// 32,767 items, the largest ID in 16 bits. An empty list owns no storage.
// Each item also has an ItemId that stays while it lives, by which the runner
// and the commands find it again after the list has changed under them.
// Reads are const; every write goes through a call of the list, which keeps
// its index of addresses, so that a long list is filled in linear time
// before, during and after a run, and tells its observers what changed.

#include "queue/DownloadItem.h"
#include "queue/DownloadListObserver.h"

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class DownloadList {
public:
    static constexpr int MaxItems = 32767;
    using Field = DownloadListObserver::Field;

    DownloadList() = default;
    // A copy is a list of its own: the same items and ids, no observers.
    DownloadList(const DownloadList& other);
    DownloadList& operator=(const DownloadList& other);
    // Tells its observers that it goes.
    ~DownloadList();

    // Appends an item; empty status becomes "Waiting", empty size "????". True when appended
    // or already present, false when the list is full. A status text is read as readStatusText does.
    bool AddItem(const std::string& url, const std::string& fileName, const std::string& status,
        const std::string& fileSize);
    bool AddItem(const std::string& url, const std::string& fileName, const ItemState& state,
        const std::string& fileSize);
    // Overwrites each given (non-empty) field of the item with that ID. Always true.
    bool SetItem(int id, const std::string& url, const std::string& fileName, const std::string& status,
        const std::string& fileSize);
    // Removes the item with that ID and renumbers the rest. False when the list was empty. Of
    // items that came to share an address, only the first survives, as a rebuild leaves them.
    bool RemoveItem(int id);
    // RemoveItem for each of these items, the last first, each shown to removed just before it
    // goes. Neighbours go together, told as one removal, where no two items share an address.
    void removeItems(
        const std::vector<ItemId>& ids, const std::function<void(const DownloadItem&)>& removed = {});
    void MoveItemUp(int id);
    void MoveItemDown(int id);
    bool IsListEmpty() const;
    // Whether an item has exactly this address.
    bool contains(const std::string& url) const;

    // The item of an id, and its position; null and -1 when it has left the list.
    const DownloadItem* findItem(ItemId id) const;
    int rowOf(ItemId id) const;
    // The id of the item at a position; None outside the list.
    ItemId idAt(int position) const;

    // The fields of an item, by id or by position (0-based); an item that is not in the
    // list changes nothing. A write of the value a field holds already tells nobody.
    void setState(ItemId id, ItemState state);
    void setState(int position, ItemState state);
    void setFileName(ItemId id, std::string fileName);
    void setFileName(int position, std::string fileName);
    void setFileSize(ItemId id, std::string fileSize);
    void setFileSize(int position, std::string fileSize);
    void setAddress(ItemId id, std::string url);
    void setAddress(int position, std::string url);
    void setFromBrowser(int position);
    // The status as a text, read as readStatusText does: for callers that still write texts.
    void setStatus(int position, const std::string& status);

    // Told of every change, before and after, until the observer or the list goes.
    void addObserver(DownloadListObserver* observer);
    void removeObserver(DownloadListObserver* observer);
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
    bool append(DownloadItem item);
    void indexAddress(const std::string& url);
    void unindexAddress(const std::string& url);
    void releaseStorage();
    void indexRows() const;
    void fieldChanged(int position, Field field);
    void changed()
    {
        if (m_changed)
            m_changed();
    }
    template <typename Call> void tell(Call call)
    {
        for (DownloadListObserver* observer : m_observers)
            call(*observer);
    }

    std::vector<DownloadItem> m_items;
    std::vector<DownloadListObserver*> m_observers;
    std::function<void()> m_changed;
    // How many items hold each address, so that the duplicate test never walks the list.
    std::unordered_map<std::string, int> m_addressCount;
    // Items whose address an earlier item holds too (an address given to an item later).
    int m_sharedAddresses = 0;
    std::uint64_t m_lastId = 0;
    // Where each id was last seen: a removal moves the later items up, so a position found
    // wrong there is looked for again over the whole list.
    mutable std::unordered_map<ItemId, int> m_rows;
};
