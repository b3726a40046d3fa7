/*
 * Carries one item's preparation through its turn: resolve moves it from the preparer into
 * item.prepared, and describe and pageStatus read it from there, so they count on resolve having
 * run first for that item.
 */
#include "queue/PreparedHandOff.h"

#include "queue/RunningItem.h"
#include "resolve/LinkResolver.h"
#include "transfer/Download.h"

PreparedHandOff::PreparedHandOff(
    Download& download, LinkResolver& resolver, NextItemPreparer::HeadersOf headersOf)
    : m_resolver(resolver)
    , m_preparer(download, std::move(headersOf))
{
}

void PreparedHandOff::prepareAfter(const DownloadList& list, int position)
{
    m_preparer.prepareAfter(list, position);
}

void PreparedHandOff::drop()
{
    m_preparer.drop();
}

std::string PreparedHandOff::resolve(
    RunningItem& item, int position, std::string& address, const std::function<bool()>& pass)
{
    item.prepared = m_preparer.take(position, address, pass);
    if (item.prepared)
        return m_resolver.GetDownloadLinkFromPage(address, item.prepared->page, item.prepared->pageStatus);
    return m_resolver.GetDownloadLink(address, item.request(address));
}

void PreparedHandOff::describe(Download& download, const RunningItem& item, const std::string& link) const
{
    // A HEAD answers for one address only, so a link other than the prepared one, or a preparation
    // that got no usable HEAD, is asked about now.
    if (item.prepared && item.prepared->head && item.prepared->link == link)
        download.useInformation(item.request(link), *item.prepared->head, item.prepared->headStatus);
    else
        download.RequestInformation(item.request(link));
}

long PreparedHandOff::pageStatus(const RunningItem& item, long status)
{
    // A prepared 404 wins over status, while a prepared 200 leaves status as the caller passed it.
    if (item.prepared && (item.prepared->pageStatus < 200 || item.prepared->pageStatus > 299))
        return item.prepared->pageStatus;
    return status;
}
