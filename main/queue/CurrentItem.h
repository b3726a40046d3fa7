#pragma once

// The item that a run is working on, followed across the list's edits by its
// id. Items come and go and move while a transfer lets events through; the id
// stays with the item, so that removals and moves never send its texts to
// another item.

#include "queue/DownloadItem.h"

#include <string>

class DownloadList;

class CurrentItem {
public:
    explicit CurrentItem(DownloadList& list);

    // From now on the item at position is the current one.
    void follow(int position);
    // No item is current.
    void stop();
    bool following() const { return m_id != ItemId::None; }
    // The current item's id; None when none is followed.
    ItemId id() const { return m_id; }

    // Finds the item again: its position, or -1 when it has left the list (or none is
    // followed). moved is set when it was found at another position than before.
    int locate(bool* moved = nullptr);
    // The position where the item was found last.
    int position() const { return m_position; }
    // The item, looked up again; null when it has left the list.
    const DownloadItem* item();

    // Writes to the current item. Nothing when it has left the list.
    void setStatus(const std::string& status);
    void setFileName(std::string fileName);
    void setFileSize(std::string fileSize);

    // Where the walk of a run goes on after this item: the next position, or the top of
    // the list when the item was removed.
    int positionAfter() const;

private:
    DownloadList& m_list;
    ItemId m_id = ItemId::None;
    bool m_gone = false;
    int m_position = 0;
};
