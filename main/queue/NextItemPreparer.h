#pragma once

// Prepares the item that the run takes next while the current one transfers:
// its page is fetched and its video file's HEAD asked on other connections,
// beside the transfer. When the item's turn comes and nothing about it changed
// (the same address at the same place, and less than a minute later), what was
// fetched is used; otherwise it is dropped and the item is prepared as usual.
// Nothing is written to disk ahead: the ParseFile is written when the turn comes.

#include <QtGlobal>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class Download;
class HttpSession;
class SideRequest;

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

    explicit NextItemPreparer(Download& download);
    ~NextItemPreparer();
    NextItemPreparer(const NextItemPreparer&) = delete;
    NextItemPreparer& operator=(const NextItemPreparer&) = delete;

    // Starts fetching the page of the item at position with address; drops what an earlier
    // call prepared.
    void prepare(int position, const std::string& address);
    // Moves on from the page to the HEAD once the page is in; cheap when nothing changed.
    void advance();
    // What was prepared for the item at position with address, finishing what is still on
    // its way (pass lets events through and says stop); nullopt when nothing is usable.
    // Whatever the answer, the preparation is used up.
    std::optional<Prepared> take(int position, const std::string& address, const std::function<bool()>& pass);
    void drop();

    // The longest a preparation stays usable.
    static constexpr std::chrono::seconds freshFor { 60 };

private:
    void askHead();

    Download& m_download;
    std::shared_ptr<HttpSession> m_session;
    int m_position = -1;
    std::string m_address;
    std::chrono::steady_clock::time_point m_started;
    std::unique_ptr<SideRequest> m_page;
    std::unique_ptr<SideRequest> m_head;
    std::string m_link;
    bool m_pageRead = false;
};
