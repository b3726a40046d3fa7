#include "queue/NextItemPreparer.h"

#include "queue/DownloadList.h"
#include "queue/ItemStatus.h"
#include "resolve/LinkResolver.h"
#include "resolve/SiteTable.h"
#include "transfer/Download.h"
#include "transfer/RetryPolicy.h"
#include "transfer/http/SideRequest.h"

#include <algorithm>

namespace {
// The next item's page may be as large as the resolver's page fetch allows; those after
// it less, so that the pages held ahead stay within about 44 MiB. A larger page further
// ahead is dropped and fetched at its turn.
constexpr qint64 nextPageBytes = 32 * 1024 * 1024;
constexpr qint64 laterPageBytes = 4 * 1024 * 1024;
} // namespace

struct NextItemPreparer::Slot {
    int position = -1;
    std::string address;
    std::chrono::steady_clock::time_point started;
    std::shared_ptr<HttpSession> session;
    std::unique_ptr<SideRequest> page;
    std::unique_ptr<SideRequest> head;
    std::string link;
    bool pageRead = false;
};

NextItemPreparer::NextItemPreparer(Download& download, HeadersOf headersOf)
    : m_download(download)
    , m_headersOf(std::move(headersOf))
{
}

NextItemPreparer::~NextItemPreparer() = default;

void NextItemPreparer::drop()
{
    m_slots.clear();
    m_lastTurn.reset();
    m_pace.reset();
}

int NextItemPreparer::itemsAhead() const
{
    // Until a turn has shown the pace, as far as the next item only. Then as many as come
    // within half the minute at that pace, which leaves room for a slower item or two.
    if (!m_pace)
        return 1;
    if (*m_pace <= std::chrono::steady_clock::duration::zero())
        return maxAhead;
    const auto reached = std::chrono::steady_clock::duration(freshFor) / 2 / *m_pace;
    return static_cast<int>(std::clamp<decltype(reached)>(reached, 1, maxAhead));
}

bool NextItemPreparer::fresh(const Slot& slot) const
{
    return std::chrono::steady_clock::now() - slot.started <= freshFor;
}

void NextItemPreparer::prepareAfter(const DownloadList& list, int position)
{
    std::vector<std::unique_ptr<Slot>> kept;
    const int ahead = itemsAhead();
    int considered = 0;
    for (int next = position + 1; next < list.count() && considered < ahead; ++next) {
        const DownloadItem& item = list.at(next);
        // An address of no known service is read by its own rules at its turn.
        if (item.state.isFinished() || GetSiteId(item.Video_URL) == site::Unsupported)
            continue;
        std::unique_ptr<Slot> slot = release(next, item.Video_URL);
        if (!slot || !fresh(*slot))
            slot = start(next, item.Video_URL, considered == 0 ? nextPageBytes : laterPageBytes);
        if (slot)
            kept.push_back(std::move(slot));
        ++considered;
    }
    // What is left belongs to items that moved, changed or finished.
    m_slots = std::move(kept);
}

std::unique_ptr<NextItemPreparer::Slot> NextItemPreparer::release(int position, const std::string& address)
{
    const auto found = std::find_if(m_slots.begin(), m_slots.end(), [&](const std::unique_ptr<Slot>& slot) {
        return slot->position == position && slot->address == address;
    });
    if (found == m_slots.end())
        return nullptr;
    std::unique_ptr<Slot> slot = std::move(*found);
    m_slots.erase(found);
    return slot;
}

std::unique_ptr<NextItemPreparer::Slot> NextItemPreparer::start(
    int position, const std::string& address, qint64 maxPageBytes)
{
    // An item with headers of its own (a browser's cookies) gets a session that carries them.
    std::shared_ptr<const RequestHeaders> headers = m_headersOf ? m_headersOf(address) : nullptr;
    if (!headers && !m_session)
        m_session = m_download.sideSession();
    auto slot = std::make_unique<Slot>();
    slot->session = headers ? m_download.sideSession({}, std::move(headers)) : m_session;
    if (!slot->session)
        return nullptr;
    slot->position = position;
    slot->address = address;
    slot->started = std::chrono::steady_clock::now();
    slot->page = std::make_unique<SideRequest>(slot->session, SideRequest::Kind::Page, address, maxPageBytes);
    if (!slot->page->started())
        return nullptr;
    // The HEAD follows the page at once, whoever drives the connections then.
    slot->page->setOnDone([this, raw = slot.get()] { askHead(*raw); });
    return slot;
}

void NextItemPreparer::askHead(Slot& slot)
{
    if (slot.pageRead || !slot.page || !slot.page->done())
        return;
    slot.pageRead = true;
    if (!slot.page->succeeded() || slot.page->statusCode() < 200 || slot.page->statusCode() > 299)
        return;
    slot.link = LinkResolver::linkInPage(slot.address, slot.page->body());
    if (!slot.link.empty())
        slot.head = std::make_unique<SideRequest>(slot.session, SideRequest::Kind::Head, slot.link);
}

std::optional<NextItemPreparer::Prepared> NextItemPreparer::take(
    int position, const std::string& address, const std::function<bool()>& pass)
{
    const auto now = std::chrono::steady_clock::now();
    if (m_lastTurn)
        m_pace = now - *m_lastTurn;
    m_lastTurn = now;

    std::unique_ptr<Slot> slot;
    const auto found = std::find_if(m_slots.begin(), m_slots.end(),
        [&](const std::unique_ptr<Slot>& s) { return s->position == position; });
    if (found != m_slots.end())
        slot = std::move(*found);
    // The run has passed the items at and before this place.
    std::erase_if(m_slots, [&](const std::unique_ptr<Slot>& s) { return !s || s->position <= position; });
    if (!slot || slot->address != address || !fresh(*slot))
        return std::nullopt;
    // The page is on its way: it comes sooner than one asked for anew.
    if (!slot->page->done() && !slot->page->finish(pass))
        return std::nullopt;
    askHead(*slot);
    // An answer that says to come back later is asked again the usual way, with its waits.
    if (!slot->page->succeeded() || RetryPolicy::statusMayPass(slot->page->statusCode()))
        return std::nullopt;
    Prepared prepared;
    prepared.page = slot->page->body();
    prepared.pageStatus = slot->page->statusCode();
    prepared.link = slot->link;
    if (slot->head && (slot->head->done() || slot->head->finish(pass)) && slot->head->succeeded()
        && !RetryPolicy::statusMayPass(slot->head->statusCode())) {
        prepared.head = slot->head->headerBlock();
        prepared.headStatus = slot->head->statusCode();
    }
    return prepared;
}
