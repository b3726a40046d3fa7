#pragma once

// One GET of a transfer spread over several connections: the whole file, or
// the bytes from a position on. Its body goes straight to the caller's sink at
// its place in the file, from libcurl's buffer, so a connection holds no more
// unread data than that buffer. The body waits at its first byte until the
// caller has judged the answer's head (accept()), and stops where the sink
// says its piece ends.

#include "transfer/http/AnswerHead.h"
#include "transfer/http/EasyHandle.h"
#include "transfer/http/HttpTransfer.h"

#include <QtGlobal>
#include <chrono>
#include <curl/curl.h>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class HttpSession;

class RangeFetch : public HttpTransfer {
public:
    enum class Taken { Continue, Enough, Hold, Failed };
    // Bytes of the body at their offset in the file: Continue for more, Enough when the
    // piece has what it needs (the bytes beyond it were not written), Hold when none of
    // them is taken yet (they come again after resume()), Failed when they could not be
    // written.
    using Sink = std::function<Taken(qint64 offset, std::string_view bytes)>;

    enum class State {
        // Waiting for the head of the answer.
        Asking,
        // The head is in and waits for accept() or the caller's verdict.
        Answered,
        Receiving,
        // The body ended as the server sent it.
        Finished,
        // Stopped on purpose: the piece had enough, or the caller stopped it.
        Stopped,
        // The connection failed, or nothing came in time.
        Failed,
        // The sink could not write.
        WriteFailed,
    };

    // from < 0: the whole file, without a Range header; else the bytes from `from` to
    // `to` (exclusive, to < 0: up to the end), with If-Range: ifRange when it is not empty,
    // so that a server whose file has changed answers with the whole new one.
    RangeFetch(HttpSession& session, std::string url, qint64 from, qint64 to, Sink sink,
        const std::string& ifRange = {});
    virtual ~RangeFetch();
    RangeFetch(const RangeFetch&) = delete;
    RangeFetch& operator=(const RangeFetch&) = delete;

    // Adds the request to the session's connections; false when it cannot be made.
    bool start();
    State state() const { return m_state; }
    bool ended() const { return m_state >= State::Finished; }
    // The body goes on into the sink.
    void accept();
    // Ends the request now; a connection cut in its body is not used again.
    void stop();
    // The sink held the body: the connection waits, and is not taken for stalled.
    bool held() const { return m_held; }
    // The held bytes go to the sink again.
    void resume();

    // The final answer's head as sent, each line ending in CR LF; valid from Answered on.
    const std::string& head() const { return m_head.final() ? *m_head.final() : m_noHead; }
    long statusCode() const { return m_handle.statusCode(); }
    // The address that answered in the end, redirections followed.
    std::string effectiveUrl() const;
    // Where the body starts in the file: 0 for the whole file, else the request's start.
    qint64 from() const { return m_from < 0 ? 0 : m_from; }
    // Where the bytes asked for end (exclusive); -1 for the end of the file.
    qint64 to() const { return m_from < 0 ? -1 : m_to; }
    // Body bytes handed to the sink.
    qint64 received() const { return m_received; }
    // libcurl's result once the transfer has ended.
    CURLcode result() const { return m_result; }
    // When the last body byte came; the start of the request before the first.
    std::chrono::steady_clock::time_point lastByteAt() const { return m_lastByte; }
    bool stalled(std::chrono::steady_clock::time_point now, std::chrono::milliseconds limit) const;

    // From the session that drove the connections: libcurl has ended the transfer.
    void finished(CURLcode result) override;
    void admitted() override;
    std::size_t takeHeaderLine(std::string_view line) override;
    std::size_t takeBody(const char* data, std::size_t size) override;

private:
    void noteHeaderLine(std::string_view line);

    HttpSession& m_session;
    EasyHandle m_handle;
    std::string m_url;
    qint64 m_from;
    qint64 m_to;
    Sink m_sink;
    bool m_paused = false;
    bool m_held = false;
    bool m_stopping = false;
    // libcurl ended the transfer before the body began: there is none.
    bool m_bodyless = false;
    State m_state = State::Asking;
    CURLcode m_result = CURLE_OK;
    AnswerHead m_head;
    const std::string m_noHead;
    qint64 m_received = 0;
    std::chrono::steady_clock::time_point m_lastActivity;
    std::chrono::steady_clock::time_point m_lastByte;
};
