/*
 * Builds a lane on the component and resolver handed in; request headers are looked up by address
 * when the hand-off asks.
 */
#include "queue/ItemLane.h"

#include "queue/ItemRequestHeaders.h"
#include "resolve/LinkResolver.h"
#include "transfer/Download.h"

ItemLane::ItemLane(ItemRequestHeaders& headers, DownloadList& list, Download& transfers, LinkResolver& pages)
    : download(transfers)
    , resolver(pages)
    , anySite(pages, transfers)
    , handOff(transfers, pages, [&headers](const std::string& address) { return headers.of(address); })
    , item(list)
{
}

// Defined here, where the types its unique_ptr members delete are complete.
ItemLane::~ItemLane() = default;
