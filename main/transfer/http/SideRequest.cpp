#include "transfer/http/SideRequest.h"

#include "transfer/http/HttpSession.h"
#include "transfer/text/AsciiCase.h"

#include <algorithm>
#include <chrono>

namespace {

constexpr std::chrono::milliseconds pollSlice { 4 };

} // namespace

SideRequest::SideRequest(
    std::shared_ptr<HttpSession> session, Kind kind, const std::string& url, qint64 maxBytes)
    : m_session(std::move(session))
    , m_maxBytes(maxBytes)
{
    if (!m_session || !(startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://")))
        return;
    m_handle = m_session->newHandle();
    if (!m_handle)
        return;
    curl_easy_setopt(m_handle, CURLOPT_PRIVATE, static_cast<HttpTransfer*>(this));
    curl_easy_setopt(m_handle, CURLOPT_HEADERFUNCTION, &SideRequest::onHeader);
    curl_easy_setopt(m_handle, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, &SideRequest::onBody);
    curl_easy_setopt(m_handle, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(m_handle, CURLOPT_URL, url.c_str());
    if (kind == Kind::Page) {
        curl_easy_setopt(m_handle, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    } else {
        // As the information request asks.
        HttpSession::askAboutFile(m_handle);
    }
    m_added = m_session->add(m_handle);
}

SideRequest::~SideRequest()
{
    if (m_added)
        m_session->remove(m_handle);
    if (m_handle)
        curl_easy_cleanup(m_handle);
}

bool SideRequest::finish(const std::function<bool()>& pass)
{
    if (!m_added)
        return false;
    auto lastActivity = std::chrono::steady_clock::now();
    std::size_t seen = m_body.size() + m_head.current().size();
    while (!m_done) {
        m_session->perform();
        if (m_done)
            break;
        if (pass && pass())
            return false;
        const std::size_t now = m_body.size() + m_head.current().size();
        lastActivity = std::max(lastActivity, m_admittedAt);
        if (now != seen || m_session->inLine(m_handle)) {
            seen = now;
            lastActivity = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - lastActivity > m_session->stallLimit()) {
            return false;
        }
        m_session->poll(pollSlice);
    }
    return true;
}

long SideRequest::statusCode() const
{
    long code = 0;
    if (m_handle)
        curl_easy_getinfo(m_handle, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

std::string SideRequest::effectiveUrl() const
{
    char* url = nullptr;
    if (m_handle && curl_easy_getinfo(m_handle, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url)
        return url;
    return {};
}

void SideRequest::finished(CURLcode result)
{
    m_done = true;
    m_result = result;
    if (m_onDone)
        m_onDone();
}

void SideRequest::noteHeaderLine(std::string_view line)
{
    if (m_head.take(line) == AnswerHead::Taken::Ended)
        m_head.settle(statusCode());
}

std::size_t SideRequest::onHeader(char* data, std::size_t size, std::size_t count, void* self)
{
    static_cast<SideRequest*>(self)->noteHeaderLine(std::string_view(data, size * count));
    return size * count;
}

std::size_t SideRequest::onBody(char* data, std::size_t size, std::size_t count, void* self)
{
    auto* request = static_cast<SideRequest*>(self);
    if (request->m_maxBytes > 0 && qint64(request->m_body.size() + size * count) > request->m_maxBytes) {
        request->m_overLimit = true;
        return 0;
    }
    // The pool lets a page held back by the speed limit go on.
    if (!request->m_session->admit(request->m_handle, size * count))
        return CURL_WRITEFUNC_PAUSE;
    request->m_body.append(data, size * count);
    return size * count;
}
