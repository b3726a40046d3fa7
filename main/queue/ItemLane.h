#pragma once

// What one item under way works with: its transfer component, its resolver
// (with the page fetcher of its own), what it knows of its item; its steps are
// an ItemWork on it.
// A run of one item at a time has one lane, over the queue's own component and
// resolver; with several at once each item under way has one.

#include "queue/PreparedHandOff.h"
#include "queue/RunningItem.h"
#include "resolve/AnySiteResolver.h"

#include <QElapsedTimer>
#include <cstdint>
#include <memory>

class Download;
class DownloadList;
class ItemRequestHeaders;
class LinkResolver;

struct ItemLane {
    ItemLane(ItemRequestHeaders& headers, DownloadList& list, Download& download, LinkResolver& resolver);
    ~ItemLane();
    std::unique_ptr<Download> ownDownload;
    std::unique_ptr<LinkResolver> ownResolver;
    Download& download;
    LinkResolver& resolver;
    AnySiteResolver anySite;
    PreparedHandOff handOff;
    RunningItem item;
    // An item's work runs in the lane.
    bool busy = false;
    // Since its item's transfer began.
    QElapsedTimer transferClock;
    // A stream's pieces so far over their expected total (-1 while unknown), and of those
    // the bytes fetched in this run: its transfer component does not carry them.
    struct StreamFigures {
        std::int64_t done = 0;
        std::int64_t expected = -1;
        std::int64_t fetched = 0;
    } streamFigures;
};
