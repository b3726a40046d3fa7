#include "queue/ItemLane.h"

#include "queue/ItemRequestHeaders.h"
#include "resolve/LinkResolver.h"
#include "transfer/Download.h"

ItemLane::ItemLane(ItemWork::RunContext& run, DownloadList& list, Download& transfers, LinkResolver& pages)
    : download(transfers)
    , resolver(pages)
    , anySite(pages, transfers)
    , handOff(transfers, pages,
          [&headers = run.requestHeaders](const std::string& address) { return headers.of(address); })
    , item(list, transfers)
    , work(*this, run)
{
}

ItemLane::~ItemLane() = default;
