#pragma once

#include <cstdint>
#include <string>

// One entry of the download list. ID is the item's 1-based position.
struct DownloadItem {
    std::int16_t ID = 0;
    std::string Video_URL;
    std::string FileName;
    std::string Status;
    std::string FileSize;
    // Handed in by the browser's extension, whose cookies its requests may need.
    bool FromBrowser = false;
};
