#include "transfer/ranges/RangeFetch.h"

#include "transfer/http/HttpSession.h"

RangeFetch::RangeFetch(
    HttpSession& session, std::string url, qint64 from, qint64 to, Sink sink, const std::string& ifRange)
    : m_session(session)
    , m_handle(session.newHandle())
    , m_url(std::move(url))
    , m_from(from)
    , m_to(to)
    , m_sink(std::move(sink))
    , m_lastActivity(std::chrono::steady_clock::now())
{
    if (!m_handle)
        return;
    curl_easy_setopt(m_handle, CURLOPT_PRIVATE, static_cast<HttpTransfer*>(this));
    curl_easy_setopt(m_handle, CURLOPT_HEADERFUNCTION, &RangeFetch::onHeader);
    curl_easy_setopt(m_handle, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, &RangeFetch::onBody);
    curl_easy_setopt(m_handle, CURLOPT_WRITEDATA, this);
    // Each piece on a connection of its own, over HTTP/1.1 also where the server offers
    // HTTP/2: this libcurl (7.88) drops a block of one stream now and then when several
    // streams of a file share one HTTP/2 connection and one of them ends, and the bytes
    // after it would land one block early. Several connections are the point anyway.
    curl_easy_setopt(m_handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(m_handle, CURLOPT_URL, m_url.c_str());
    // A video as stored: a coded body has no byte ranges of the file in it.
    curl_easy_setopt(m_handle, CURLOPT_ACCEPT_ENCODING, "identity");
    if (m_from >= 0) {
        std::string range = "bytes=" + std::to_string(m_from) + "-";
        if (m_to > m_from)
            range += std::to_string(m_to - 1);
        // Our own header rather than CURLOPT_RANGE, so that the answer's status is
        // ours to judge: libcurl takes a 200 to a range for a failure of its own.
        m_extraHeaders = curl_slist_append(m_extraHeaders, ("Range: " + range).c_str());
        if (!ifRange.empty())
            m_extraHeaders = curl_slist_append(m_extraHeaders, ("If-Range: " + ifRange).c_str());
        curl_easy_setopt(m_handle, CURLOPT_HTTPHEADER, m_extraHeaders);
    }
}

RangeFetch::~RangeFetch()
{
    if (m_added)
        m_session.remove(m_handle);
    if (m_handle)
        curl_easy_cleanup(m_handle);
    curl_slist_free_all(m_extraHeaders);
}

bool RangeFetch::start()
{
    if (!m_handle || m_added)
        return false;
    m_lastActivity = std::chrono::steady_clock::now();
    m_lastByte = m_lastActivity;
    m_added = m_session.add(m_handle);
    if (!m_added)
        m_state = State::Failed;
    return m_added;
}

void RangeFetch::admitted()
{
    m_lastActivity = std::chrono::steady_clock::now();
    m_lastByte = m_lastActivity;
}

void RangeFetch::accept()
{
    if (m_state != State::Answered)
        return;
    if (m_bodyless) {
        m_state = State::Finished;
        return;
    }
    m_state = State::Receiving;
    m_lastActivity = std::chrono::steady_clock::now();
    if (m_paused) {
        m_paused = false;
        // libcurl may hand over what it holds right here, through onBody.
        curl_easy_pause(m_handle, CURLPAUSE_CONT);
    }
}

void RangeFetch::stop()
{
    if (ended())
        return;
    m_state = State::Stopped;
    if (m_added) {
        m_session.remove(m_handle);
        m_added = false;
    }
}

long RangeFetch::statusCode() const
{
    long code = 0;
    if (m_handle)
        curl_easy_getinfo(m_handle, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

std::string RangeFetch::effectiveUrl() const
{
    char* url = nullptr;
    if (m_handle && curl_easy_getinfo(m_handle, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url)
        return url;
    return m_url;
}

bool RangeFetch::stalled(std::chrono::steady_clock::time_point now, std::chrono::milliseconds limit) const
{
    // A head waiting for the caller's verdict is the caller's time, not the server's.
    return (m_state == State::Asking || m_state == State::Receiving) && now - m_lastActivity > limit
        && !m_session.inLine(m_handle);
}

void RangeFetch::finished(CURLcode result)
{
    if (ended())
        return;
    m_result = result;
    if (m_stopping) {
        m_state = State::Stopped;
        return;
    }
    if (m_state == State::WriteFailed)
        return;
    if (result != CURLE_OK) {
        m_state = State::Failed;
        return;
    }
    // An answer without a body (a HEAD-like empty one) still had a head to judge.
    if (m_state == State::Answered) {
        m_bodyless = true;
        return;
    }
    m_state = m_state == State::Asking ? State::Failed : State::Finished;
}

void RangeFetch::noteHeaderLine(std::string_view line)
{
    m_lastActivity = std::chrono::steady_clock::now();
    if (m_head.take(line) != AnswerHead::Taken::Ended)
        return;
    if (m_head.settle(statusCode()) && m_state == State::Asking)
        m_state = State::Answered;
}

std::size_t RangeFetch::take(const char* data, std::size_t size)
{
    if (m_state == State::Answered) {
        m_paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    if (m_state != State::Receiving)
        return 0;
    // The pool lets a piece held back by the speed limit go on.
    if (!m_session.admit(m_handle, size))
        return CURL_WRITEFUNC_PAUSE;
    m_lastActivity = std::chrono::steady_clock::now();
    m_lastByte = m_lastActivity;
    const qint64 offset = from() + m_received;
    switch (m_sink(offset, std::string_view(data, size))) {
    case Taken::Continue:
        m_received += qint64(size);
        return size;
    case Taken::Enough:
        // libcurl ends the transfer with a write error, which is our stop.
        m_stopping = true;
        return 0;
    case Taken::Failed:
        m_state = State::WriteFailed;
        return 0;
    }
    return 0;
}

std::size_t RangeFetch::onHeader(char* data, std::size_t size, std::size_t count, void* self)
{
    static_cast<RangeFetch*>(self)->noteHeaderLine(std::string_view(data, size * count));
    return size * count;
}

std::size_t RangeFetch::onBody(char* data, std::size_t size, std::size_t count, void* self)
{
    return static_cast<RangeFetch*>(self)->take(data, size * count);
}
