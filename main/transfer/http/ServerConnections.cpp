#include "transfer/http/ServerConnections.h"

#include "transfer/http/WebAddress.h"
#include "transfer/text/AsciiCase.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

struct ServerConnections::Lines {
    struct Server {
        int busy = 0;
        // Tickets in the order they joined.
        std::deque<std::uint64_t> waiting;
    };

    explicit Lines(int most)
        : limit(std::max(1, most))
    {
    }

    const int limit;
    std::mutex mutex;
    std::map<std::string, Server, std::less<>> servers;
    std::uint64_t nextTicket = 1;

    // Drops a server that nobody uses or waits for.
    void tidy(std::map<std::string, Server, std::less<>>::iterator server)
    {
        if (server->second.busy == 0 && server->second.waiting.empty())
            servers.erase(server);
    }
};

ServerConnections::ServerConnections(int limit)
    : m_lines(std::make_shared<Lines>(limit))
{
}

ServerConnections::~ServerConnections() = default;

int ServerConnections::limit() const
{
    return m_lines->limit;
}

ServerConnections::Place ServerConnections::join(const std::string& url)
{
    Place place;
    place.m_lines = m_lines;
    place.m_server = serverOf(url);
    std::lock_guard lock(m_lines->mutex);
    place.m_ticket = m_lines->nextTicket++;
    m_lines->servers[place.m_server].waiting.push_back(place.m_ticket);
    return place;
}

int ServerConnections::room(const std::string& url) const
{
    std::lock_guard lock(m_lines->mutex);
    const auto server = m_lines->servers.find(serverOf(url));
    if (server == m_lines->servers.end())
        return m_lines->limit;
    return std::max(0, m_lines->limit - server->second.busy - int(server->second.waiting.size()));
}

int ServerConnections::busy(const std::string& url) const
{
    std::lock_guard lock(m_lines->mutex);
    const auto server = m_lines->servers.find(serverOf(url));
    return server == m_lines->servers.end() ? 0 : server->second.busy;
}

std::string ServerConnections::serverOf(const std::string& url)
{
    const std::optional<ParsedUrl> parsed = ParsedUrl::read(url, CURLU_NON_SUPPORT_SCHEME);
    const std::string host = parsed ? parsed->part(CURLUPART_HOST) : std::string();
    if (host.empty())
        return url;
    return lowered(parsed->part(CURLUPART_SCHEME)) + "://" + lowered(host) + ":"
        + parsed->part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
}

ServerConnections::Place::Place(Place&& other) noexcept
    : m_lines(std::move(other.m_lines))
    , m_server(std::move(other.m_server))
    , m_ticket(std::exchange(other.m_ticket, 0))
    , m_holds(std::exchange(other.m_holds, false))
{
}

ServerConnections::Place& ServerConnections::Place::operator=(Place&& other) noexcept
{
    if (this != &other) {
        leave();
        m_lines = std::move(other.m_lines);
        m_server = std::move(other.m_server);
        m_ticket = std::exchange(other.m_ticket, 0);
        m_holds = std::exchange(other.m_holds, false);
    }
    return *this;
}

ServerConnections::Place::~Place()
{
    leave();
}

bool ServerConnections::Place::admitted()
{
    if (m_holds || !m_lines)
        return m_holds;
    std::lock_guard lock(m_lines->mutex);
    const auto found = m_lines->servers.find(m_server);
    if (found == m_lines->servers.end())
        return false;
    Lines::Server& server = found->second;
    const auto position = std::ranges::find(server.waiting, m_ticket);
    if (position == server.waiting.end() || position - server.waiting.begin() >= m_lines->limit - server.busy)
        return false;
    server.waiting.erase(position);
    ++server.busy;
    m_holds = true;
    return true;
}

void ServerConnections::Place::leave()
{
    if (!m_lines)
        return;
    {
        std::lock_guard lock(m_lines->mutex);
        const auto server = m_lines->servers.find(m_server);
        if (server != m_lines->servers.end()) {
            if (m_holds)
                --server->second.busy;
            else
                std::erase(server->second.waiting, m_ticket);
            m_lines->tidy(server);
        }
    }
    m_lines.reset();
    m_holds = false;
    m_ticket = 0;
}
