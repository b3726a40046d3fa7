#pragma once

// How a download queue works, as one value that each front end hands to its queue: what the
// settings say, over which the front end lays its own choices (the terminal's options).

#include "settings/CountSetting.h"
#include "transfer/RetryPolicy.h"
#include "transfer/http/ProxyChoice.h"

#include <memory>
#include <optional>
#include <string>

class CRegister;
class DownloadFolderSetting;
class SpeedLimit;

struct QueueConfig {
    // The download folder's owner, which the runner asks at every use; it outlives the queue.
    const DownloadFolderSetting* folder = nullptr;
    // Connections to one file at most; with several items at once, to one server of them all.
    int connections = countsetting::Connections.defaultCount();
    // How many items a run downloads at once.
    int simultaneous = countsetting::SimultaneousDownloads.defaultCount();
    // What all the queue's transfers draw from together; its rate is the speed limit (0: none).
    // Shared, so that a front end may switch it while the queue runs.
    std::shared_ptr<SpeedLimit> speedLimit;
    // The tallest picture of a stream of many pieces; nullopt for the best.
    std::optional<int> streamHeightLimit;
    // Addresses of no known service are tried as a page of any site or a media file.
    bool anySite = false;
    // The agent text of every request; empty: each kind of request has its own.
    std::string userAgent;
    // How every request reaches the network.
    ProxyChoice proxy;
    // What may pass is asked again.
    RetryPolicy retry = RetryPolicy::standard();
    // A file that a finished video replaces goes to the trash.
    bool trashReplaced = true;
    // A video's transfer continues the part that an earlier one left.
    bool continueParts = true;
    // False when the "Proxy" setting names no proxy: the queue then connects directly.
    bool proxySettingRead = true;

    // The settings as they are stored now (the folder is left to its owner).
    static QueueConfig fromSettings(const CRegister& reg);
};
