#include "transfer/http/HttpSession.h"

#include "platform/Fibers.h"
#include "transfer/http/HttpConnectionPool.h"
#include "transfer/http/HttpTransfer.h"
#include "transfer/http/RequestHeaders.h"

#include <functional>

namespace {

// Fast clients use a few hundred KiB; libcurl's 16 KiB default costs throughput.
constexpr long receiveBufferSize = 256 * 1024;
constexpr long redirectLimit = 20;

} // namespace

std::unique_ptr<HttpSession> HttpSession::open(std::shared_ptr<HttpConnectionPool> pool, std::string agent,
    std::chrono::milliseconds connectLimit, std::chrono::milliseconds stallLimit)
{
    if (!pool)
        return nullptr;
    return std::unique_ptr<HttpSession>(
        new HttpSession(std::move(pool), std::move(agent), connectLimit, stallLimit));
}

HttpSession::HttpSession(std::shared_ptr<HttpConnectionPool> pool, std::string agent,
    std::chrono::milliseconds connectLimit, std::chrono::milliseconds stallLimit)
    : m_pool(std::move(pool))
    , m_agent(std::move(agent))
    , m_connectLimit(connectLimit)
    , m_stallLimit(stallLimit)
    , m_authorities(CertificateAuthorities::fromEnvironment(processEnvironment))
{
}

HttpSession::~HttpSession() = default;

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
    m_pool->share(handle);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // The item's browser's agent and Referer where it gave them, else the session's;
    // libcurl copies the texts. A page's media is asked for as a browser asks for it.
    static const RequestHeaders noneOfItsOwn;
    const RequestHeaders& item = m_requestHeaders ? *m_requestHeaders : noneOfItsOwn;
    if (const std::string agent = item.agentOr(m_agent); !agent.empty())
        curl_easy_setopt(handle, CURLOPT_USERAGENT, agent.c_str());
    if (const std::string referer = item.refererOr(m_referer); !referer.empty())
        curl_easy_setopt(handle, CURLOPT_REFERER, referer.c_str());
    // A direct connection unless the user chose a proxy.
    m_proxy.applyTo(handle);
    // Only web addresses are opened, also behind a redirection: a page address
    // must never make us read a local file or speak another protocol.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, redirectLimit);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    m_authorities.applyTo(handle);
    curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, m_pool->bufferSize(receiveBufferSize));
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_connectLimit.count()));
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, m_lowSpeed.bytesPerSecond);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(m_lowSpeed.over.count()));
    // Cookies a server sets are kept for the rest of this transfer alone, its redirections
    // included, as a site that sets one and sends the visitor back to the same address
    // expects; read from no file and written to none.
    curl_easy_setopt(handle, CURLOPT_COOKIEFILE, "");
    item.applyCookiesTo(handle);
    return handle;
}

void HttpSession::askAboutFile(CURL* handle)
{
    // HTTP/1.1, over TLS whatever the server offers: an HTTP/1.0 HEAD is answered
    // without Accept-Ranges by some servers, refused in the TLS handshake by others,
    // and leaves a connection that serves the transfer after it as HTTP/1.0.
    curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    // The length asked about is the stored file's, not that of some compressed form.
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "identity");
    // A HEAD answer has no body to measure, and libcurl would reject a
    // Content-Length it cannot read before we could see the header.
    curl_easy_setopt(handle, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
}

bool HttpSession::add(CURL* handle)
{
    return m_pool->add(handle);
}

bool HttpSession::admit(CURL* handle, std::size_t bytes)
{
    return m_pool->admit(handle, bytes);
}

void HttpSession::remove(CURL* handle)
{
    m_pool->remove(handle);
}

void HttpSession::perform()
{
    // A handle may belong to a request of another session over the same pool (one
    // opened by an event handler during a transfer): each request is found from
    // its own handle.
    const auto transferOf = [](CURL* handle) {
        HttpTransfer* request = nullptr;
        curl_easy_getinfo(handle, CURLINFO_PRIVATE, &request);
        return request;
    };
    const auto finished = m_pool->perform();
    for (CURL* handle : m_pool->takeAdmitted()) {
        if (HttpTransfer* request = transferOf(handle))
            request->admitted();
    }
    for (const auto& [handle, result] : finished) {
        if (HttpTransfer* request = transferOf(handle))
            request->finished(result);
    }
}

int HttpSession::room(const std::string& url) const
{
    return m_pool->room(url);
}

bool HttpSession::inLine(CURL* handle) const
{
    return m_pool->inLine(handle);
}

bool HttpSession::redirected(CURL* handle, const std::string& url)
{
    return m_pool->redirected(handle, url);
}

void HttpSession::poll(std::chrono::milliseconds maxWait)
{
    // Beside other downloads the wait is the round's, made once for all that wait.
    const std::function<void()> wait = [this, maxWait] { m_pool->poll(maxWait); };
    if (!Fibers::yieldUntilActivity(wait))
        wait();
}
