/*
 * Runs one small page or head request to its end on a shared session, keeping the answer in
 * memory. The constructor prepares the handle and adds it to the session; finish() then drives the
 * session until finished() marks the request done. Meanwhile libcurl calls onHeader() and
 * onBody(), which fill the header block and the body. Since finish() moves the whole session on,
 * other transfers on it advance too.
 */
#include "transfer/SideRequest.h"

#include "transfer/AsciiCase.h"
#include "transfer/HttpSession.h"

#include <chrono>

namespace {

// Bounds each wait, so finish() gets back to its pass callback and the stall check quickly.
constexpr std::chrono::milliseconds pollSlice { 4 };

std::string_view withoutLineEnd(std::string_view line)
{
    if (line.ends_with('\n'))
        line.remove_suffix(1);
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return line;
}

} // namespace

SideRequest::SideRequest(std::shared_ptr<HttpSession> session, Kind kind, const std::string& url, qint64 maxBytes)
    : m_session(std::move(session))
    , m_maxBytes(maxBytes)
{
    // Without a session or with another scheme nothing is added, and finish() returns false at
    // once.
    if (!m_session || !(startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://")))
        return;
    m_handle = m_session->newHandle();
    if (!m_handle)
        return;
    curl_easy_setopt(m_handle, CURLOPT_PRIVATE, static_cast<HttpTransfer*>(this));
    curl_easy_setopt(m_handle, CURLOPT_HEADERFUNCTION, &SideRequest::onHeader);
    // libcurl keeps this bare pointer, so the object must stay at its address while the handle
    // lives.
    curl_easy_setopt(m_handle, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, &SideRequest::onBody);
    curl_easy_setopt(m_handle, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(m_handle, CURLOPT_URL, url.c_str());
    if (kind == Kind::Page) {
        curl_easy_setopt(m_handle, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    } else {
        // As the information request asks: HTTP/1.0, the connection kept, the length not checked.
        curl_easy_setopt(m_handle, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(m_handle, CURLOPT_ACCEPT_ENCODING, "identity");
        curl_easy_setopt(m_handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
        m_extraHeaders = curl_slist_append(m_extraHeaders, "Connection: keep-alive");
        curl_easy_setopt(m_handle, CURLOPT_HTTPHEADER, m_extraHeaders);
        curl_easy_setopt(m_handle, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    }
    m_added = m_session->add(m_handle);
}

// The order matters: the handle leaves the session before its cleanup, and the header list, which
// libcurl does not copy, is freed last.
SideRequest::~SideRequest()
{
    if (m_added)
        m_session->remove(m_handle);
    if (m_handle)
        curl_easy_cleanup(m_handle);
    curl_slist_free_all(m_extraHeaders);
}

// True means only that the transfer ended, even with an error, which m_result holds. False means
// it never started, pass() asked to stop, or it stalled.
bool SideRequest::finish(const std::function<bool()>& pass)
{
    if (!m_added)
        return false;
    auto lastActivity = std::chrono::steady_clock::now();
    std::size_t seen = m_body.size() + m_currentHead.size();
    while (!m_done) {
        m_session->perform();
        if (m_done)
            break;
        if (pass && pass())
            return false;
        // Any change of this sum restarts the stall clock, so a slow answer that keeps arriving is
        // not cut off.
        const std::size_t now = m_body.size() + m_currentHead.size();
        if (now != seen) {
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

void SideRequest::finished(CURLcode result)
{
    m_done = true;
    m_result = result;
}

void SideRequest::noteHeaderLine(std::string_view line)
{
    // Each answer of a redirect chain opens with a status line, which starts a new head.
    if (line.starts_with("HTTP/")) {
        m_currentHead.clear();
        m_currentHasLocation = false;
    }
    const std::string_view text = withoutLineEnd(line);
    m_currentHead.append(text);
    m_currentHead.append("\r\n");
    // The 9 skips "location:" itself; a header with a blank value does not count.
    if (startsWithNoCase(text, "location:") && text.find_first_not_of(" \t", 9) != std::string_view::npos)
        m_currentHasLocation = true;
    if (!text.empty())
        return;
    const long code = statusCode();
    const bool interim = code >= 100 && code < 200;
    const bool redirected = code >= 300 && code < 400 && m_currentHasLocation;
    // For a 301 with a Location followed by a 200, only the 200's head is kept; a 304 without one
    // is kept too.
    if (!interim && !redirected)
        m_headerBlock = m_currentHead;
}

std::size_t SideRequest::onHeader(char* data, std::size_t size, std::size_t count, void* self)
{
    static_cast<SideRequest*>(self)->noteHeaderLine(std::string_view(data, size * count));
    return size * count;
}

std::size_t SideRequest::onBody(char* data, std::size_t size, std::size_t count, void* self)
{
    auto* request = static_cast<SideRequest*>(self);
    // Returning 0 for a non-empty piece makes libcurl abort the transfer. With a limit of 1000 and
    // 900 bytes held, a piece of 200 is refused whole; a limit of 0 turns the check off.
    if (request->m_maxBytes > 0 && qint64(request->m_body.size() + size * count) > request->m_maxBytes)
        return 0;
    request->m_body.append(data, size * count);
    return size * count;
}
