#include "transfer/http/HttpRequest.h"

#include "transfer/TransferLog.h"
#include "transfer/http/HttpSession.h"
#include "transfer/text/AsciiCase.h"

#include <algorithm>
#include <memory>

namespace {

// How long one wait for the network lasts before the waiter runs again.
constexpr std::chrono::milliseconds pollSlice { 4 };

// Every header of an answer is read up to this size; content delivery networks send
// a dozen cookies and long names, but no honest answer needs more.
constexpr std::size_t headLimit = 256 * 1024;

// How many received body bytes may wait unread before the transfer is paused.
// libcurl hands over megabytes in one pass at full speed; the reads take 2 KiB.
constexpr std::size_t unreadLimit = 1 << 20;

std::string secondsText(std::chrono::milliseconds duration)
{
    const auto count = duration.count();
    if (count % 1000 == 0)
        return std::to_string(count / 1000) + " s";
    return std::to_string(count) + " ms";
}

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using ParsedUrl = std::unique_ptr<CURLU, UrlDeleter>;

struct CurlText {
    char* text = nullptr;
    ~CurlText() { curl_free(text); }
};

// An address as typed or found in a page, ready to be opened; null when it is
// none. Blanks and control characters around it (a line end copied with it)
// are dropped, as a browser does. Spaces and bytes beyond ASCII, which may not
// stand in a request, are percent-encoded; a space becomes %20 in the query
// too, where libcurl would write a "+" that many servers read as a plus.
// Control characters inside stay refused.
ParsedUrl parsedUrl(std::string_view url)
{
    const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!url.empty() && isBlank(url.front()))
        url.remove_prefix(1);
    while (!url.empty() && isBlank(url.back()))
        url.remove_suffix(1);
    // libcurl would see the address end at a NUL and open a shorter one.
    if (url.find('\0') != std::string_view::npos)
        return nullptr;
    std::string spaced;
    spaced.reserve(url.size());
    for (const char c : url) {
        if (c == ' ')
            spaced += "%20";
        else
            spaced += c;
    }
    ParsedUrl parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, spaced.c_str(), CURLU_URLENCODE) != CURLUE_OK)
        return nullptr;
    return parsed;
}

// The address as libcurl will use it, or "" when it is not an http or https
// address. libcurl would guess a scheme for an address without one; we don't.
std::string checkedUrl(const std::string& url)
{
    const ParsedUrl parsed = parsedUrl(url);
    CurlText scheme;
    CurlText whole;
    if (parsed && curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme.text, 0) == CURLUE_OK
        && (std::string_view(scheme.text) == "http" || std::string_view(scheme.text) == "https")
        && curl_url_get(parsed.get(), CURLUPART_URL, &whole.text, 0) == CURLUE_OK)
        return whole.text;
    return {};
}

// True when url names exactly host (and its port, if written) as its host:
// a text such as "ftp:" or "user@name" is no host to connect to.
bool isPlainHost(const std::string& url, std::string_view host)
{
    const ParsedUrl parsed = parsedUrl(url);
    std::string named;
    CurlText name;
    CurlText port;
    if (parsed && curl_url_get(parsed.get(), CURLUPART_HOST, &name.text, 0) == CURLUE_OK) {
        named = name.text;
        if (curl_url_get(parsed.get(), CURLUPART_PORT, &port.text, 0) == CURLUE_OK)
            named += std::string(":") + port.text;
    }
    return !host.empty() && lowered(named) == lowered(host);
}

} // namespace

HttpRequest::HttpRequest(HttpSession& session)
    : m_session(session)
    , m_handle(session.newHandle())
{
    if (!m_handle)
        return;
    curl_easy_setopt(m_handle, CURLOPT_PRIVATE, static_cast<HttpTransfer*>(this));
    curl_easy_setopt(m_handle, CURLOPT_HEADERFUNCTION, &HttpRequest::onHeader);
    curl_easy_setopt(m_handle, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, &HttpRequest::onBody);
    curl_easy_setopt(m_handle, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(m_handle, CURLOPT_SOCKOPTFUNCTION, &HttpRequest::onNewSocket);
    curl_easy_setopt(m_handle, CURLOPT_SOCKOPTDATA, this);
}

HttpRequest::~HttpRequest()
{
    if (m_added)
        m_session.remove(m_handle);
    if (m_handle)
        curl_easy_cleanup(m_handle);
    curl_slist_free_all(m_extraHeaders);
}

void HttpRequest::setAcceptCompressed(bool accept)
{
    // Set either way, so that libcurl decodes an answer whose server ignored what we asked.
    if (!m_handle)
        return;
    curl_easy_setopt(m_handle, CURLOPT_ACCEPT_ENCODING, accept ? "gzip, deflate" : "identity");
    // While a transfer is paused, libcurl keeps what one received block decodes to: a block of a
    // compressed page is kept small, so that a page made to inflate a thousandfold stays a few
    // megabytes in memory until the size limit ends it.
    if (accept)
        curl_easy_setopt(m_handle, CURLOPT_BUFFERSIZE, 16L * 1024);
}

void HttpRequest::setRange(std::int64_t offset, const std::string& validator)
{
    if (!m_handle)
        return;
    const std::string range = std::to_string(offset) + "-";
    curl_easy_setopt(m_handle, CURLOPT_RANGE, range.c_str());
    m_extraHeaders = curl_slist_append(m_extraHeaders, ("If-Range: " + validator).c_str());
    curl_easy_setopt(m_handle, CURLOPT_HTTPHEADER, m_extraHeaders);
}

bool HttpRequest::failureMayPass() const
{
    if (m_stalled)
        return true;
    if (!m_done)
        return false;
    switch (m_result) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return true;
    default:
        return false;
    }
}

HttpRequest::Outcome HttpRequest::open(const std::string& url, const Waiter& waiter)
{
    if (!start(url))
        return Outcome::Failed;
    switch (waitForAnswer([this] { return m_head.final().has_value(); }, waiter)) {
    case WaitEnd::Ready:
        return Outcome::Ok;
    case WaitEnd::Finished:
        return m_result == CURLE_OK ? Outcome::Ok : Outcome::Failed;
    case WaitEnd::Stalled:
        return Outcome::Failed;
    case WaitEnd::Interrupted:
        return Outcome::Interrupted;
    }
    return Outcome::Failed;
}

HttpRequest::Read HttpRequest::read(std::size_t maxBytes, const Waiter& waiter)
{
    if (m_bodyRead == m_body.size()) {
        m_body.clear();
        m_bodyRead = 0;
        switch (waitFor([this] { return !m_body.empty(); }, waiter)) {
        case WaitEnd::Ready:
            break;
        case WaitEnd::Finished:
            return { m_result == CURLE_OK ? Outcome::Ok : Outcome::Failed, {} };
        case WaitEnd::Stalled:
            return { Outcome::Failed, {} };
        case WaitEnd::Interrupted:
            return { Outcome::Interrupted, {} };
        }
    }
    const std::size_t count = std::min(maxBytes, m_body.size() - m_bodyRead);
    const std::string_view data(m_body.data() + m_bodyRead, count);
    m_bodyRead += count;
    return { Outcome::Ok, data };
}

void HttpRequest::setCredentials(const std::string* user, const std::string* password)
{
    if (!m_handle || !user)
        return;
    curl_easy_setopt(m_handle, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(m_handle, CURLOPT_USERNAME, user->c_str());
    curl_easy_setopt(m_handle, CURLOPT_PASSWORD, password ? password->c_str() : "");
}

void HttpRequest::head(bool overTls, const std::string& host, const std::string& path, const Waiter& waiter)
{
    const std::string url = (overTls ? "https://" : "http://") + host + path;
    if (!isPlainHost(url, host))
        return;
    if (m_handle)
        HttpSession::askAboutFile(m_handle);
    if (!start(url))
        return;
    waitForAnswer([] { return false; }, waiter);
}

long HttpRequest::statusCode() const
{
    long code = 0;
    if (m_handle)
        curl_easy_getinfo(m_handle, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

std::string HttpRequest::effectiveUrl() const
{
    char* url = nullptr;
    if (m_handle && curl_easy_getinfo(m_handle, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url)
        return url;
    return {};
}

std::string HttpRequest::resultText(CURLcode result)
{
    if (result == CURLE_PARTIAL_FILE)
        return "the connection ended before the whole answer had arrived";
    return curl_easy_strerror(result);
}

std::string HttpRequest::failureText() const
{
    if (!m_failure.empty())
        return m_failure;
    if (!m_done || m_result == CURLE_OK)
        return {};
    switch (m_result) {
    case CURLE_TOO_MANY_REDIRECTS:
        return "too many redirects";
    case CURLE_UNSUPPORTED_PROTOCOL:
        return m_redirectRefused ? "a redirect to an address that is not http or https"
                                 : "the address is not an http or https address";
    case CURLE_PARTIAL_FILE:
        return resultText(m_result);
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return std::string("a malformed answer (") + curl_easy_strerror(m_result) + ")";
    case CURLE_OPERATION_TIMEDOUT:
        // libcurl's two clocks: the connect limit, or the low-speed limit once connected.
        if (m_head.current().empty() && !m_head.final()) {
            curl_off_t connected = 0;
            curl_easy_getinfo(m_handle, CURLINFO_CONNECT_TIME_T, &connected);
            if (connected == 0 && m_openedSocket)
                return "no connection to the server within " + secondsText(m_session.connectLimit());
        }
        return "the server sent less than " + std::to_string(m_session.lowSpeed().bytesPerSecond)
            + " bytes a second for " + secondsText(m_session.lowSpeed().over);
    case CURLE_OUT_OF_MEMORY:
        // What libcurl says of a header line too long to hold.
        if (!m_head.final())
            return "a malformed answer (a header line too long)";
        return curl_easy_strerror(m_result);
    case CURLE_COULDNT_RESOLVE_HOST:
        return "the server's name could not be resolved";
    case CURLE_COULDNT_CONNECT:
        return "the server refused the connection";
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
        return std::string("the connection failed (") + curl_easy_strerror(m_result) + ")";
    default:
        return curl_easy_strerror(m_result);
    }
}

void HttpRequest::finished(CURLcode result)
{
    m_done = true;
    m_result = result;
    // A redirect to another scheme ends with the same code as a first address of
    // another scheme; only a Location seen in an earlier answer tells them apart.
    if (result == CURLE_UNSUPPORTED_PROTOCOL) {
        char* redirect = nullptr;
        long count = 0;
        curl_easy_getinfo(m_handle, CURLINFO_REDIRECT_COUNT, &count);
        curl_easy_getinfo(m_handle, CURLINFO_REDIRECT_URL, &redirect);
        m_redirectRefused = count > 0 || redirect != nullptr || m_head.currentHasLocation();
    }
}

bool HttpRequest::start(const std::string& url)
{
    if (!m_handle || m_added)
        return false;
    const std::string checked = checkedUrl(url);
    if (checked.empty()) {
        m_failure = "the address is not an http or https address";
        return false;
    }
    curl_easy_setopt(m_handle, CURLOPT_URL, checked.c_str());
    m_added = m_session.add(m_handle);
    return m_added;
}

HttpRequest::WaitEnd HttpRequest::waitForAnswer(const std::function<bool()>& ready, const Waiter& waiter)
{
    m_openedSocket = false;
    const WaitEnd end = waitFor(ready, waiter);
    // Only a request that went over a kept connection alone: one that could not
    // connect, or failed on a connection of its own, would fail the same again.
    if (end != WaitEnd::Finished || m_result == CURLE_OK || m_openedSocket
        || m_result == CURLE_COULDNT_RESOLVE_HOST || !m_head.current().empty() || m_head.final()
        || !m_body.empty())
        return end;
    // A connection kept from an earlier request can be spoiled by what its server
    // sent beyond its answer (a body after a HEAD, more bytes than announced).
    // Nothing of this answer has arrived, so it is asked for again on a new one.
    qCInfo(lcTransfer) << "A kept connection failed:" << curl_easy_strerror(m_result)
                       << "- asking on a new one";
    m_session.remove(m_handle);
    m_added = false;
    m_done = false;
    m_result = CURLE_OK;
    m_head.restart();
    curl_easy_setopt(m_handle, CURLOPT_FRESH_CONNECT, 1L);
    m_added = m_session.add(m_handle);
    if (!m_added)
        return end;
    return waitFor(ready, waiter);
}

HttpRequest::WaitEnd HttpRequest::waitFor(const std::function<bool()>& ready, const Waiter& waiter)
{
    // The limit counts from the start of this wait: time the caller spent
    // elsewhere (a dialog in an event handler, say) is no stall of the server.
    m_lastActivity = std::chrono::steady_clock::now();
    m_waiting = true;
    struct Waiting {
        bool& flag;
        ~Waiting() { flag = false; }
    } waiting { m_waiting };
    if (m_paused) {
        m_paused = false;
        curl_easy_pause(m_handle, CURLPAUSE_CONT);
    }
    for (;;) {
        if (ready())
            return WaitEnd::Ready;
        if (m_done)
            return WaitEnd::Finished;
        m_session.perform();
        if (ready())
            return WaitEnd::Ready;
        if (m_done)
            return WaitEnd::Finished;
        if (stalled()) {
            m_failure = "the server sent nothing for " + secondsText(m_session.stallLimit());
            m_stalled = true;
            return WaitEnd::Stalled;
        }
        m_session.poll(pollSlice);
        if (waiter && waiter())
            return WaitEnd::Interrupted;
    }
}

bool HttpRequest::stalled() const
{
    return std::chrono::steady_clock::now() - m_lastActivity > m_session.stallLimit()
        && !m_session.inLine(m_handle);
}

bool HttpRequest::noteHeaderLine(std::string_view line)
{
    m_lastActivity = std::chrono::steady_clock::now();
    switch (m_head.take(line, headLimit)) {
    case AnswerHead::Taken::TooLong:
        m_failure
            = "a malformed answer (its head is longer than " + std::to_string(headLimit / 1024) + " KiB)";
        return false;
    case AnswerHead::Taken::Line:
        return true;
    case AnswerHead::Taken::Ended:
        break;
    }
    long code = 0;
    curl_easy_getinfo(m_handle, CURLINFO_RESPONSE_CODE, &code);
    m_head.settle(code);
    return true;
}

std::size_t HttpRequest::onHeader(char* data, std::size_t size, std::size_t count, void* self)
{
    // A short count makes libcurl end the transfer.
    if (!static_cast<HttpRequest*>(self)->noteHeaderLine(std::string_view(data, size * count)))
        return 0;
    return size * count;
}

int HttpRequest::onNewSocket(void* self, curl_socket_t, curlsocktype)
{
    static_cast<HttpRequest*>(self)->m_openedSocket = true;
    return CURL_SOCKOPT_OK;
}

std::size_t HttpRequest::onBody(char* data, std::size_t size, std::size_t count, void* self)
{
    auto* request = static_cast<HttpRequest*>(self);
    // Paused data stays with libcurl and comes again when the transfer goes on.
    if (!request->m_waiting || request->unreadBytes() >= unreadLimit) {
        request->m_paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    // The pool lets a transfer held back by the speed limit go on.
    if (!request->m_session.admit(request->m_handle, size * count))
        return CURL_WRITEFUNC_PAUSE;
    request->m_lastActivity = std::chrono::steady_clock::now();
    request->m_body.append(data, size * count);
    return size * count;
}
