/*
 * Binds one request to a libcurl handle from the session. The address must be set before add()
 * succeeds; from then on libcurl's callbacks pass head lines and body bytes to the request. At the
 * blank line that ends a head, the header callback also works out any redirection and lets the
 * session decide whether libcurl may follow it.
 */
#include "transfer/http/EasyHandle.h"

#include "transfer/http/HttpSession.h"
#include "transfer/http/HttpTransfer.h"
#include "transfer/http/WebAddress.h"

EasyHandle::EasyHandle(HttpSession& session, HttpTransfer& request)
    : m_session(session)
    , m_request(request)
    , m_handle(session.newHandle())
{
    if (!m_handle)
        return;
    curl_easy_setopt(m_handle, CURLOPT_PRIVATE, &request);
    curl_easy_setopt(m_handle, CURLOPT_HEADERFUNCTION, &EasyHandle::onHeader);
    // Header lines come to this object, which needs the session for redirections; body bytes go
    // straight to the request.
    curl_easy_setopt(m_handle, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, &EasyHandle::onBody);
    curl_easy_setopt(m_handle, CURLOPT_WRITEDATA, &request);
}

EasyHandle::~EasyHandle()
{
    // The handle leaves the session before it is freed, and the header list goes last because
    // libcurl keeps only a pointer to it.
    remove();
    if (m_handle)
        curl_easy_cleanup(m_handle);
    curl_slist_free_all(m_headers);
}

bool EasyHandle::setUrl(std::string_view url)
{
    const std::string checked = webaddress::forRequest(url);
    if (!m_handle || checked.empty())
        return false;
    // libcurl copies the text.
    curl_easy_setopt(m_handle, CURLOPT_URL, checked.c_str());
    m_hasUrl = true;
    return true;
}

void EasyHandle::addHeader(const std::string& line)
{
    if (!m_handle)
        return;
    m_headers = curl_slist_append(m_headers, line.c_str());
    // Set again each time, since the first append turns the list from null into a real one.
    curl_easy_setopt(m_handle, CURLOPT_HTTPHEADER, m_headers);
}

bool EasyHandle::add()
{
    if (!m_handle || !m_hasUrl || m_added)
        return false;
    m_added = m_session.add(m_handle);
    return m_added;
}

void EasyHandle::remove()
{
    if (!m_added)
        return;
    m_session.remove(m_handle);
    m_added = false;
}

long EasyHandle::statusCode() const
{
    long code = 0;
    if (m_handle)
        curl_easy_getinfo(m_handle, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

std::string EasyHandle::effectiveUrl() const
{
    char* url = nullptr;
    if (m_handle && curl_easy_getinfo(m_handle, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url)
        return url;
    return {};
}

std::size_t EasyHandle::onHeader(char* data, std::size_t size, std::size_t count, void* self)
{
    EasyHandle& handle = *static_cast<EasyHandle*>(self);
    const std::string_view line(data, size * count);
    const std::size_t taken = handle.m_request.takeHeaderLine(line);
    // Only a blank line that the request took whole goes on to the redirection check; a short
    // count is returned as it is and ends the transfer.
    if (taken != line.size() || (line != "\r\n" && line != "\n"))
        return taken;
    // A short count ends this transfer: the session begins it again at the target in its turn.
    if (const std::string target = handle.redirectTarget();
        !target.empty() && !handle.m_session.redirected(handle.m_handle, target))
        return 0;
    return taken;
}

std::string EasyHandle::redirectTarget() const
{
    // libcurl follows a Location of any redirection but a 304, the answer to a condition.
    const long status = statusCode();
    if (status < 300 || status > 399 || status == 304)
        return {};
    curl_header* location = nullptr;
    // The -1 asks for the latest request of a redirection chain, not an earlier hop's Location.
    if (curl_easy_header(m_handle, "Location", 0, CURLH_HEADER, -1, &location) != CURLHE_OK || !location)
        return {};
    return webaddress::followed(effectiveUrl(), location->value);
}

std::size_t EasyHandle::onBody(char* data, std::size_t size, std::size_t count, void* request)
{
    return static_cast<HttpTransfer*>(request)->takeBody(data, size * count);
}
