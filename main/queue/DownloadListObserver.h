#pragma once

// What a screen or a record of the download list hears of its changes: items
// inserted, removed or moved (told before and after, as Qt's models need) and
// a field of one item written. Positions are 0-based; first..last include both.
// An observer and its list may go in either order: whichever goes first lets
// go of the other.

class DownloadList;

class DownloadListObserver {
public:
    enum class Field { Address, FileName, Status, FileSize, FromBrowser };

    DownloadListObserver() = default;
    DownloadListObserver(const DownloadListObserver&) = delete;
    DownloadListObserver& operator=(const DownloadListObserver&) = delete;
    virtual ~DownloadListObserver();

    // The list that tells this observer, null once either let go.
    const DownloadList* observed() const { return m_observed; }

    virtual void itemsAboutToBeInserted(int first, int last) { (void)first, (void)last; }
    virtual void itemsInserted(int first, int last) { (void)first, (void)last; }
    // The items are still in the list; after itemsRemoved, every later item's ID is smaller.
    virtual void itemsAboutToBeRemoved(int first, int last) { (void)first, (void)last; }
    virtual void itemsRemoved(int first, int last) { (void)first, (void)last; }
    // The item at from goes to to, a neighbour, which takes its place; both IDs follow.
    virtual void itemAboutToMove(int from, int to) { (void)from, (void)to; }
    virtual void itemMoved(int from, int to) { (void)from, (void)to; }
    virtual void itemChanged(int position, Field field) { (void)position, (void)field; }
    // Any change at all may have happened: read the list again.
    virtual void listAboutToBeReset() { }
    virtual void listReset() { }
    // The list is going: nothing is to be read from it any more.
    virtual void listGone() { }

private:
    friend class DownloadList;
    DownloadList* m_observed = nullptr;
};
