#include "transfer/http/SideRequest.h"

#include "transfer/http/HttpSession.h"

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
    if (!m_session)
        return;
    EasyHandle& handle = m_handle.emplace(*m_session, *this);
    if (!handle.setUrl(url))
        return;
    if (kind == Kind::Page) {
        curl_easy_setopt(handle.curl(), CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    } else {
        // As the information request asks.
        HttpSession::askAboutFile(handle.curl());
    }
    handle.add();
}

SideRequest::~SideRequest() = default;

bool SideRequest::started() const
{
    return m_handle && m_handle->added();
}

bool SideRequest::finish(const std::function<bool()>& pass)
{
    if (!started())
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
        if (now != seen || m_session->inLine(m_handle->curl())) {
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
    return m_handle ? m_handle->statusCode() : 0;
}

std::string SideRequest::effectiveUrl() const
{
    return m_handle ? m_handle->effectiveUrl() : std::string();
}

void SideRequest::finished(CURLcode result)
{
    m_done = true;
    m_result = result;
    if (m_onDone)
        m_onDone();
}

std::size_t SideRequest::takeHeaderLine(std::string_view line)
{
    if (m_head.take(line) == AnswerHead::Taken::Ended)
        m_head.settle(statusCode());
    return line.size();
}

std::size_t SideRequest::takeBody(const char* data, std::size_t size)
{
    if (m_maxBytes > 0 && m_body.size() + size > static_cast<std::size_t>(m_maxBytes)) {
        m_overLimit = true;
        return 0;
    }
    // The pool lets a page held back by the speed limit go on.
    if (!m_session->admit(m_handle->curl(), size))
        return CURL_WRITEFUNC_PAUSE;
    m_body.append(data, size);
    return size;
}
