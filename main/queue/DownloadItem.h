#pragma once

#include "queue/ItemState.h"

#include <cstdint>
#include <string>

// Who an item is while it lives in the list, whatever its position: issued by the list when
// the item is added, never changed and never given to another item. None names no item.
enum class ItemId : std::uint64_t { None = 0 };

// One entry of the download list. ID is the item's 1-based position.
struct DownloadItem {
    std::int16_t ID = 0;
    std::string Video_URL;
    std::string FileName;
    ItemState state;
    std::string FileSize;
    // Handed in by the browser's extension, whose cookies its requests may need.
    bool FromBrowser = false;
    ItemId id = ItemId::None;

    // The status as every screen shows it.
    std::string statusText() const { return statusTextOf(state); }
};
