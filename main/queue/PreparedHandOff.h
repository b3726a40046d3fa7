#pragma once

// How the run uses what it prepared ahead: while an item transfers, the pages
// and HEADs of the items after it are fetched beside (NextItemPreparer); at
// an item's turn, what was prepared for it is handed over when it is still
// good, and the item is resolved and described from it instead of asking the
// server again. Otherwise the item goes the usual way.

#include "queue/NextItemPreparer.h"

#include <functional>
#include <string>

class Download;
class DownloadList;
class LinkResolver;
struct RunningItem;

class PreparedHandOff {
public:
    PreparedHandOff(Download& download, LinkResolver& resolver, NextItemPreparer::HeadersOf headersOf);

    // While the item at position transfers, the items after it are prepared.
    void prepareAfter(const DownloadList& list, int position);
    // The run has ended: nothing prepared is kept.
    void drop();

    // The video file's address for item, at position with address: from the page prepared for
    // it, which item.prepared then holds, or from the page fetched now. pass lets events
    // through while a preparation still on its way is finished, and says stop.
    std::string resolve(
        RunningItem& item, int position, std::string& address, const std::function<bool()>& pass);
    // Asks download about link for item: from the HEAD prepared for it when that was asked of
    // link, else now.
    void describe(Download& download, const RunningItem& item, const std::string& link) const;
    // The status of the server's last answer about item's page: the prepared page's when it
    // failed, else status.
    static long pageStatus(const RunningItem& item, long status);

private:
    LinkResolver& m_resolver;
    NextItemPreparer m_preparer;
};
