#include "transfer/ranges/RangeFetch.h"

#include "transfer/http/HttpSession.h"

RangeFetch::RangeFetch(
    HttpSession& session, std::string url, qint64 from, qint64 to, Sink sink, const std::string& ifRange)
    : m_session(session)
    , m_handle(session, *this)
    , m_url(std::move(url))
    , m_from(from)
    , m_to(to)
    , m_sink(std::move(sink))
    , m_lastActivity(std::chrono::steady_clock::now())
{
    if (!m_handle)
        return;
    // Each piece on a connection of its own, over HTTP/1.1 also where the server offers
    // HTTP/2: this libcurl (7.88) drops a block of one stream now and then when several
    // streams of a file share one HTTP/2 connection and one of them ends, and the bytes
    // after it would land one block early. Several connections are the point anyway.
    curl_easy_setopt(m_handle.curl(), CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    m_handle.setUrl(m_url);
    // A video as stored: a coded body has no byte ranges of the file in it.
    curl_easy_setopt(m_handle.curl(), CURLOPT_ACCEPT_ENCODING, "identity");
    if (m_from >= 0) {
        std::string range = "bytes=" + std::to_string(m_from) + "-";
        if (m_to > m_from)
            range += std::to_string(m_to - 1);
        // Our own header rather than CURLOPT_RANGE, so that the answer's status is
        // ours to judge: libcurl takes a 200 to a range for a failure of its own.
        m_handle.addHeader("Range: " + range);
        if (!ifRange.empty())
            m_handle.addHeader("If-Range: " + ifRange);
    }
}

RangeFetch::~RangeFetch() = default;

bool RangeFetch::start()
{
    if (!m_handle || m_handle.added())
        return false;
    m_lastActivity = std::chrono::steady_clock::now();
    m_lastByte = m_lastActivity;
    if (!m_handle.add()) {
        m_state = State::Failed;
        return false;
    }
    return true;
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
        curl_easy_pause(m_handle.curl(), CURLPAUSE_CONT);
    }
}

void RangeFetch::resume()
{
    if (!m_held || ended())
        return;
    m_held = false;
    m_lastActivity = std::chrono::steady_clock::now();
    // libcurl hands over the held bytes again, maybe right here, through onBody.
    curl_easy_pause(m_handle.curl(), CURLPAUSE_CONT);
}

void RangeFetch::stop()
{
    if (ended())
        return;
    m_state = State::Stopped;
    m_handle.remove();
}

std::string RangeFetch::effectiveUrl() const
{
    const std::string url = m_handle.effectiveUrl();
    return url.empty() ? m_url : url;
}

bool RangeFetch::stalled(std::chrono::steady_clock::time_point now, std::chrono::milliseconds limit) const
{
    // A head waiting for the caller's verdict is the caller's time, not the server's.
    return (m_state == State::Asking || (m_state == State::Receiving && !m_held))
        && now - m_lastActivity > limit && !m_session.inLine(m_handle.curl());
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

std::size_t RangeFetch::takeHeaderLine(std::string_view line)
{
    noteHeaderLine(line);
    return line.size();
}

void RangeFetch::noteHeaderLine(std::string_view line)
{
    m_lastActivity = std::chrono::steady_clock::now();
    if (m_head.take(line) != AnswerHead::Taken::Ended)
        return;
    if (m_head.settle(statusCode()) && m_state == State::Asking)
        m_state = State::Answered;
}

std::size_t RangeFetch::takeBody(const char* data, std::size_t size)
{
    if (m_state == State::Answered) {
        m_paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    if (m_state != State::Receiving)
        return 0;
    // The pool lets a piece held back by the speed limit go on.
    if (!m_session.admit(m_handle.curl(), size))
        return CURL_WRITEFUNC_PAUSE;
    m_lastActivity = std::chrono::steady_clock::now();
    m_lastByte = m_lastActivity;
    const qint64 offset = from() + m_received;
    switch (m_sink(offset, std::string_view(data, size))) {
    case Taken::Continue:
        m_received += qint64(size);
        return size;
    case Taken::Hold:
        m_held = true;
        return CURL_WRITEFUNC_PAUSE;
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
