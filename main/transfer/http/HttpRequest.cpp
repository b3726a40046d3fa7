#include "transfer/http/HttpRequest.h"

#include "transfer/TransferLog.h"
#include "transfer/http/HttpSession.h"
#include "transfer/http/WebAddress.h"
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

} // namespace

HttpRequest::HttpRequest(HttpSession& session)
    : m_session(session)
    , m_handle(session, *this)
{
    if (!m_handle)
        return;
    curl_easy_setopt(m_handle.curl(), CURLOPT_SOCKOPTFUNCTION, &HttpRequest::onNewSocket);
    curl_easy_setopt(m_handle.curl(), CURLOPT_SOCKOPTDATA, this);
}

HttpRequest::~HttpRequest() = default;

void HttpRequest::setAcceptCompressed(bool accept)
{
    // Set either way, so that libcurl decodes an answer whose server ignored what we asked.
    if (!m_handle)
        return;
    curl_easy_setopt(m_handle.curl(), CURLOPT_ACCEPT_ENCODING, accept ? "gzip, deflate" : "identity");
    // While a transfer is paused, libcurl keeps what one received block decodes to: a block of a
    // compressed page is kept small, so that a page made to inflate a thousandfold stays a few
    // megabytes in memory until the size limit ends it.
    if (accept)
        curl_easy_setopt(m_handle.curl(), CURLOPT_BUFFERSIZE, 16L * 1024);
}

void HttpRequest::setMayEndEarly()
{
    if (m_handle)
        curl_easy_setopt(m_handle.curl(), CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
}

void HttpRequest::setRange(std::int64_t offset, const std::string& validator)
{
    if (!m_handle)
        return;
    const std::string range = std::to_string(offset) + "-";
    curl_easy_setopt(m_handle.curl(), CURLOPT_RANGE, range.c_str());
    m_handle.addHeader("If-Range: " + validator);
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
    curl_easy_setopt(m_handle.curl(), CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(m_handle.curl(), CURLOPT_USERNAME, user->c_str());
    curl_easy_setopt(m_handle.curl(), CURLOPT_PASSWORD, password ? password->c_str() : "");
}

void HttpRequest::head(bool overTls, const std::string& host, const std::string& path, const Waiter& waiter)
{
    const std::string url = (overTls ? "https://" : "http://") + host + path;
    if (!webaddress::namesHost(url, host))
        return;
    if (m_handle)
        HttpSession::askAboutFile(m_handle.curl());
    if (!start(url))
        return;
    waitForAnswer([] { return false; }, waiter);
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
            curl_easy_getinfo(m_handle.curl(), CURLINFO_CONNECT_TIME_T, &connected);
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
        curl_easy_getinfo(m_handle.curl(), CURLINFO_REDIRECT_COUNT, &count);
        curl_easy_getinfo(m_handle.curl(), CURLINFO_REDIRECT_URL, &redirect);
        m_redirectRefused = count > 0 || redirect != nullptr || m_head.currentHasLocation();
    }
}

bool HttpRequest::start(const std::string& url)
{
    if (!m_handle || m_handle.added())
        return false;
    if (!m_handle.setUrl(url)) {
        m_failure = "the address is not an http or https address";
        return false;
    }
    return m_handle.add();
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
    m_handle.remove();
    m_done = false;
    m_result = CURLE_OK;
    m_head.restart();
    curl_easy_setopt(m_handle.curl(), CURLOPT_FRESH_CONNECT, 1L);
    if (!m_handle.add())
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
        curl_easy_pause(m_handle.curl(), CURLPAUSE_CONT);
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
        && !m_session.inLine(m_handle.curl());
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
    curl_easy_getinfo(m_handle.curl(), CURLINFO_RESPONSE_CODE, &code);
    m_head.settle(code);
    return true;
}

std::size_t HttpRequest::takeHeaderLine(std::string_view line)
{
    // A short count makes libcurl end the transfer.
    return noteHeaderLine(line) ? line.size() : 0;
}

int HttpRequest::onNewSocket(void* self, curl_socket_t, curlsocktype)
{
    static_cast<HttpRequest*>(self)->m_openedSocket = true;
    return CURL_SOCKOPT_OK;
}

std::size_t HttpRequest::takeBody(const char* data, std::size_t size)
{
    // Paused data stays with libcurl and comes again when the transfer goes on.
    if (!m_waiting || unreadBytes() >= unreadLimit) {
        m_paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    // The pool lets a transfer held back by the speed limit go on.
    if (!m_session.admit(m_handle.curl(), size))
        return CURL_WRITEFUNC_PAUSE;
    m_lastActivity = std::chrono::steady_clock::now();
    m_body.append(data, size);
    return size;
}
