#include "HttpSession.h"

#include "HttpRequest.h"

namespace {

// Fast clients use a few hundred KiB; libcurl's 16 KiB default costs throughput.
constexpr long receiveBufferSize = 256 * 1024;
constexpr long redirectLimit = 20;

void initLibcurlOnce()
{
    // Never cleaned up: a session may outlive static destruction, and the
    // process end frees everything anyway.
    [[maybe_unused]] static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

} // namespace

std::unique_ptr<HttpSession> HttpSession::open(
    std::string agent, std::chrono::milliseconds connectLimit, std::chrono::milliseconds stallLimit)
{
    initLibcurlOnce();
    CURLM* multi = curl_multi_init();
    if (!multi)
        return nullptr;
    return std::unique_ptr<HttpSession>(new HttpSession(multi, std::move(agent), connectLimit, stallLimit));
}

HttpSession::HttpSession(CURLM* multi, std::string agent, std::chrono::milliseconds connectLimit,
    std::chrono::milliseconds stallLimit)
    : m_multi(multi)
    , m_agent(std::move(agent))
    , m_connectLimit(connectLimit)
    , m_stallLimit(stallLimit)
{
}

HttpSession::~HttpSession()
{
    curl_multi_cleanup(m_multi);
}

void HttpSession::setLimits(std::chrono::milliseconds connectLimit, std::chrono::milliseconds stallLimit)
{
    m_connectLimit = connectLimit;
    m_stallLimit = stallLimit;
}

CURL* HttpSession::newHandle() const
{
    CURL* handle = curl_easy_init();
    if (!handle)
        return nullptr;
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, m_agent.c_str());
    // A direct connection, whatever the environment says about proxies.
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
    // Only web addresses are opened, also behind a redirection: a page address
    // must never make us read a local file or speak another protocol.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, redirectLimit);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, receiveBufferSize);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_connectLimit.count()));
    return handle;
}

bool HttpSession::add(CURL* handle)
{
    return curl_multi_add_handle(m_multi, handle) == CURLM_OK;
}

void HttpSession::remove(CURL* handle)
{
    curl_multi_remove_handle(m_multi, handle);
}

void HttpSession::perform()
{
    int running = 0;
    curl_multi_perform(m_multi, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        HttpRequest* request = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &request);
        if (request)
            request->finished(message->data.result);
    }
}

void HttpSession::poll(std::chrono::milliseconds maxWait)
{
    curl_multi_poll(m_multi, nullptr, 0, static_cast<int>(maxWait.count()), nullptr);
}
