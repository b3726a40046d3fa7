#pragma once

// Prepares the items that the run takes next while the current one transfers:
// for each, its page is fetched and, as soon as the page is in, its video file's
// HEAD asked, on connections of their own beside the transfer. When an item's
// turn comes and nothing about it changed (the same address at the same place,
// and less than a minute later), what was fetched is used; otherwise it is
// dropped and the item is prepared as usual. Nothing is written to disk ahead:
// the ParseFile is written when the turn comes.
//
// How far ahead depends on how fast the run moves: the items that the last
// turn's pace reaches well within the minute, at most maxAhead, at least the
// next one. So a list of long videos gets no page fetched that goes stale.

#include <QtGlobal>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Download;
class DownloadList;
class HttpSession;
class SideRequest;
struct RequestHeaders;

class NextItemPreparer {
public:
    // What was fetched for an item: its page, and the HEAD of the video file's address
    // found in it when one was.
    struct Prepared {
        std::string page;
        long pageStatus = 0;
        std::string link;
        std::optional<std::string> head;
        long headStatus = 0;
    };

    // What an item's requests carry, by its address (null for nothing); none when not given.
    using HeadersOf = std::function<std::shared_ptr<const RequestHeaders>(const std::string& address)>;

    explicit NextItemPreparer(Download& download, HeadersOf headersOf = {});
    ~NextItemPreparer();
    NextItemPreparer(const NextItemPreparer&) = delete;
    NextItemPreparer& operator=(const NextItemPreparer&) = delete;

    // Prepares the items after position that the run will take (those not finished), as
    // many as the pace allows. What is on its way for one of them, at the same place with
    // the same address, goes on; what was prepared for any other item is dropped.
    void prepareAfter(const DownloadList& list, int position);
    // What was prepared for the item at position with address, finishing what is still on
    // its way (pass lets events through and says stop); nullopt when nothing is usable.
    // Whatever the answer, that preparation is used up, and those of the items before it.
    // Each call marks an item's turn, which sets the pace.
    std::optional<Prepared> take(int position, const std::string& address, const std::function<bool()>& pass);
    // Drops every preparation and forgets the pace: the run has ended.
    void drop();

    // The longest a preparation stays usable.
    static constexpr std::chrono::seconds freshFor { 60 };
    // The most items prepared at once.
    static constexpr int maxAhead = 4;

private:
    struct Slot;

    std::unique_ptr<Slot> start(int position, const std::string& address, qint64 maxPageBytes);
    std::unique_ptr<Slot> release(int position, const std::string& address);
    void askHead(Slot& slot);
    bool fresh(const Slot& slot) const;
    int itemsAhead() const;

    Download& m_download;
    HeadersOf m_headersOf;
    // For the items that carry no headers of their own.
    std::shared_ptr<HttpSession> m_session;
    std::vector<std::unique_ptr<Slot>> m_slots;
    std::optional<std::chrono::steady_clock::time_point> m_lastTurn;
    std::optional<std::chrono::steady_clock::duration> m_pace;
};
