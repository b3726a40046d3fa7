#include "queue/NextItemPreparer.h"

#include "resolve/LinkResolver.h"
#include "transfer/Download.h"
#include "transfer/RetryPolicy.h"
#include "transfer/SideRequest.h"

namespace {
// As the page fetch of the resolver allows.
constexpr qint64 maxPageBytes = 32 * 1024 * 1024;
} // namespace

NextItemPreparer::NextItemPreparer(Download& download)
    : m_download(download)
{
}

NextItemPreparer::~NextItemPreparer() = default;

void NextItemPreparer::drop()
{
    m_head.reset();
    m_page.reset();
    m_position = -1;
    m_address.clear();
    m_link.clear();
    m_pageRead = false;
}

void NextItemPreparer::prepare(int position, const std::string& address)
{
    drop();
    if (!m_session)
        m_session = m_download.sideSession();
    if (!m_session)
        return;
    m_position = position;
    m_address = address;
    m_started = std::chrono::steady_clock::now();
    m_page = std::make_unique<SideRequest>(m_session, SideRequest::Kind::Page, address, maxPageBytes);
    if (!m_page->started())
        drop();
}

void NextItemPreparer::askHead()
{
    if (m_pageRead || !m_page || !m_page->done())
        return;
    m_pageRead = true;
    if (!m_page->succeeded() || m_page->statusCode() < 200 || m_page->statusCode() > 299)
        return;
    m_link = LinkResolver::linkInPage(m_address, m_page->body());
    if (!m_link.empty())
        m_head = std::make_unique<SideRequest>(m_session, SideRequest::Kind::Head, m_link);
}

void NextItemPreparer::advance()
{
    if (m_page && !m_pageRead && m_page->done())
        askHead();
}

std::optional<NextItemPreparer::Prepared> NextItemPreparer::take(
    int position, const std::string& address, const std::function<bool()>& pass)
{
    const auto usedUp = [this] { drop(); };
    if (!m_page || position != m_position || address != m_address
        || std::chrono::steady_clock::now() - m_started > freshFor) {
        usedUp();
        return std::nullopt;
    }
    // The page is on its way: it comes sooner than one asked for anew.
    if (!m_page->done() && !m_page->finish(pass)) {
        usedUp();
        return std::nullopt;
    }
    askHead();
    // An answer that says to come back later is asked again the usual way, with its waits.
    if (!m_page->succeeded() || RetryPolicy::statusMayPass(m_page->statusCode())) {
        usedUp();
        return std::nullopt;
    }
    Prepared prepared;
    prepared.page = m_page->body();
    prepared.pageStatus = m_page->statusCode();
    prepared.link = m_link;
    if (m_head && (m_head->done() || m_head->finish(pass)) && m_head->succeeded()
        && !RetryPolicy::statusMayPass(m_head->statusCode())) {
        prepared.head = m_head->headerBlock();
        prepared.headStatus = m_head->statusCode();
    }
    usedUp();
    return prepared;
}
