#pragma once

// The headers that items from a browser carry on their requests (its agent, the
// page as Referer, the cookies), by the item's address, in memory only: nothing
// of them goes into the list's file, the settings or the log. An item from the
// browser that has them no longer (the program was started again) and that the
// server refuses (401, 403) is told to come from the browser again, which is how
// it gets the cookies that the server wants.

#include "queue/DownloadItem.h"
#include "transfer/http/RequestHeaders.h"

#include <memory>
#include <string>
#include <unordered_map>

class ItemRequestHeaders {
public:
    static constexpr char NeedsCookies[]
        = "This video needs the browser's cookies: send it again from the browser";

    // The item with address carries headers from now on, in place of any it had.
    void set(const std::string& address, RequestHeaders headers);
    // Null for an item that carries none.
    std::shared_ptr<const RequestHeaders> of(const std::string& address) const;

    // Why the item failed, given the status of the server's last answer to it.
    std::string explained(const DownloadItem& item, long status, std::string reason) const;

private:
    std::unordered_map<std::string, std::shared_ptr<const RequestHeaders>> m_headers;
};
