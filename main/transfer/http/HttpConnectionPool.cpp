#include "transfer/http/HttpConnectionPool.h"

#include "transfer/http/SpeedLimit.h"

#include <algorithm>
#include <limits>

namespace {

// Redirections of one request that are followed by beginning it again elsewhere, at most: as
// many as libcurl follows in one transfer (HttpSession's limit).
constexpr int mostMoves = 20;

void initLibcurlOnce()
{
    // Never cleaned up: a pool may outlive static destruction, and the
    // process end frees everything anyway.
    [[maybe_unused]] static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

} // namespace

std::shared_ptr<HttpConnectionPool> HttpConnectionPool::create()
{
    initLibcurlOnce();
    CURLM* multi = curl_multi_init();
    CURLSH* shared = curl_share_init();
    if (!multi || !shared
        || curl_share_setopt(shared, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) != CURLSHE_OK) {
        curl_multi_cleanup(multi);
        curl_share_cleanup(shared);
        return nullptr;
    }
    // Over HTTP/2 the requests of one server share one connection (libcurl's default, said
    // here because the pieces of a file spread over connections rely on it).
    curl_multi_setopt(multi, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
    return std::shared_ptr<HttpConnectionPool>(new HttpConnectionPool(multi, shared));
}

HttpConnectionPool::HttpConnectionPool(CURLM* multi, CURLSH* shared)
    : m_multi(multi)
    , m_shared(shared)
{
}

HttpConnectionPool::~HttpConnectionPool()
{
    // The multi handle first: closing its cached connections may still touch
    // the TLS sessions of the share.
    curl_multi_cleanup(m_multi);
    curl_share_cleanup(m_shared);
}

void HttpConnectionPool::share(CURL* handle) const
{
    curl_easy_setopt(handle, CURLOPT_SHARE, m_shared);
}

bool HttpConnectionPool::add(CURL* handle)
{
    if (!m_servers)
        return curl_multi_add_handle(m_multi, handle) == CURLM_OK;
    // libcurl gives the address set when nothing has been fetched yet, and the one that
    // answered last for a handle added again.
    char* url = nullptr;
    curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &url);
    ServerConnections::Place place = m_servers->join(url ? url : "");
    if (!place.admitted()) {
        m_waiting.emplace_back(handle, std::move(place));
        return true;
    }
    if (curl_multi_add_handle(m_multi, handle) != CURLM_OK)
        return false;
    m_held[handle] = std::move(place);
    return true;
}

void HttpConnectionPool::remove(CURL* handle)
{
    if (m_speedLimit)
        m_speedLimit->forget(handle);
    std::erase_if(m_waiting, [handle](const auto& waiting) { return waiting.first == handle; });
    std::erase(m_admitted, handle);
    m_held.erase(handle);
    m_moving.erase(handle);
    m_moves.erase(handle);
    curl_multi_remove_handle(m_multi, handle);
}

bool HttpConnectionPool::inLine(CURL* handle) const
{
    return std::ranges::any_of(m_waiting, [handle](const auto& waiting) { return waiting.first == handle; });
}

bool HttpConnectionPool::redirected(CURL* handle, const std::string& url)
{
    const auto held = m_held.find(handle);
    if (!m_servers || held == m_held.end() || ServerConnections::serverOf(url) == held->second.server())
        return true;
    ServerConnections::Place place = m_servers->join(url);
    if (place.admitted()) {
        held->second = std::move(place);
        return true;
    }
    // The redirections followed on the way count too: a chain between two servers stays as
    // short as libcurl keeps one.
    long followed = 0;
    curl_easy_getinfo(handle, CURLINFO_REDIRECT_COUNT, &followed);
    int& moves = m_moves[handle];
    moves += int(followed) + 1;
    if (moves > mostMoves)
        return true;
    m_moving.insert_or_assign(handle, Moving { url, std::move(place) });
    return false;
}

void HttpConnectionPool::setServerConnections(std::shared_ptr<ServerConnections> servers)
{
    m_servers = std::move(servers);
}

int HttpConnectionPool::room(const std::string& url) const
{
    return m_servers ? m_servers->room(url) : std::numeric_limits<int>::max();
}

void HttpConnectionPool::admitWaiting(std::vector<Finished>& failed)
{
    for (auto waiting = m_waiting.begin(); waiting != m_waiting.end();) {
        if (!waiting->second.admitted()) {
            ++waiting;
            continue;
        }
        CURL* handle = waiting->first;
        if (curl_multi_add_handle(m_multi, handle) == CURLM_OK) {
            m_held[handle] = std::move(waiting->second);
            m_admitted.push_back(handle);
        } else {
            failed.emplace_back(handle, CURLE_FAILED_INIT);
        }
        waiting = m_waiting.erase(waiting);
    }
}

void HttpConnectionPool::setSpeedLimit(std::shared_ptr<SpeedLimit> limit)
{
    m_speedLimit = std::move(limit);
}

bool HttpConnectionPool::admit(CURL* handle, std::size_t bytes)
{
    return !m_speedLimit || m_speedLimit->admit(handle, bytes);
}

long HttpConnectionPool::bufferSize(long usual) const
{
    return m_speedLimit ? m_speedLimit->bufferSize(usual) : usual;
}

std::vector<HttpConnectionPool::Finished> HttpConnectionPool::perform()
{
    std::vector<Finished> finished;
    if (!m_waiting.empty())
        admitWaiting(finished);
    if (m_speedLimit)
        m_speedLimit->resume();
    int running = 0;
    curl_multi_perform(m_multi, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        CURL* handle = message->easy_handle;
        // Its connection carries nothing now: another request may have its turn.
        m_held.erase(handle);
        if (const auto moving = m_moving.find(handle); moving != m_moving.end()) {
            curl_multi_remove_handle(m_multi, handle);
            curl_easy_setopt(handle, CURLOPT_URL, moving->second.url.c_str());
            // Credentials were for the first server; libcurl gives them to no other either.
            curl_easy_setopt(handle, CURLOPT_USERNAME, nullptr);
            curl_easy_setopt(handle, CURLOPT_PASSWORD, nullptr);
            m_waiting.emplace_back(handle, std::move(moving->second.place));
            m_moving.erase(moving);
            continue;
        }
        finished.emplace_back(handle, message->data.result);
    }
    return finished;
}

void HttpConnectionPool::poll(std::chrono::milliseconds maxWait)
{
    curl_multi_poll(m_multi, nullptr, 0, static_cast<int>(maxWait.count()), nullptr);
}
