#include "queue/ItemRequestHeaders.h"

void ItemRequestHeaders::set(const std::string& address, RequestHeaders headers)
{
    m_headers.insert_or_assign(address, std::make_shared<const RequestHeaders>(std::move(headers)));
}

std::shared_ptr<const RequestHeaders> ItemRequestHeaders::of(const std::string& address) const
{
    const auto found = m_headers.find(address);
    return found == m_headers.end() ? nullptr : found->second;
}

std::string ItemRequestHeaders::explained(const DownloadItem& item, long status, std::string reason) const
{
    // With the browser's cookies refused all the same, the server's own answer says more.
    if ((status == 401 || status == 403) && item.FromBrowser && !of(item.Video_URL))
        return NeedsCookies;
    return reason;
}
