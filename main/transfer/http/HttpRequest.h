#pragma once

// One request through an HttpSession: either a GET whose body is read in
// small pieces, or a HEAD whose header block is kept. Waiting is a short poll
// between passes of the caller's waiter, so the event loop keeps running and
// the caller can give up at once.

#include "transfer/http/AnswerHead.h"
#include "transfer/http/EasyHandle.h"
#include "transfer/http/HttpTransfer.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <curl/curl.h>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class HttpSession;

class HttpRequest : public HttpTransfer {
public:
    // Called between short waits; it lets events through and returns true to stop waiting.
    using Waiter = std::function<bool()>;

    enum class Outcome { Ok, Failed, Interrupted };

    struct Read {
        Outcome outcome;
        // Valid until the next read; empty with Ok at the end of the body.
        std::string_view data;
    };

    explicit HttpRequest(HttpSession& session);
    // False when libcurl could not make the request.
    bool isValid() const { return bool(m_handle); }
    virtual ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // What a GET asks the server to send: a page may come compressed (gzip or deflate,
    // decoded here); a video is asked for as it is stored. Either way an answer that
    // arrives encoded is decoded, or fails when its coding is unknown, and is never
    // handed on encoded. Set before open().
    void setAcceptCompressed(bool accept);

    // The request may be ended before its body is through (its head may be all that is
    // wanted): it goes over HTTP/1.1, on a connection of its own, which ending it closes at
    // once. Over HTTP/2 this libcurl (7.88) resets the stream of a request taken off mid-way
    // only when it next drives that connection, which may be never: the server goes on
    // sending, and counts the request among those it answers. (Closing the HTTP/2 connection
    // on the way out instead, by CURLOPT_FORBID_REUSE, closed it under the other streams it
    // carried, and a transfer on another connection then lost a block now and then.) Set
    // before open().
    void setMayEndEarly();

    // Asks for the body from offset on, and for all of it should the file no longer be the one
    // validator names (Range with If-Range). Set before open().
    void setRange(std::int64_t offset, const std::string& validator);

    // GET url; Ok once the head of the final answer is in (redirections followed).
    // Failed when the address is not an http or https address, cannot be
    // reached, or sends nothing within the session's limits. Spaces and bytes
    // beyond ASCII in url are sent percent-encoded.
    Outcome open(const std::string& url, const Waiter& waiter);
    // At most maxBytes of the body. An HTTP error status is not a failure: its body is read as well.
    Read read(std::size_t maxBytes, const Waiter& waiter);
    // Body bytes received and not yet read. The transfer pauses while about 1 MiB waits,
    // and goes on once the reads have taken it.
    std::size_t unreadBytes() const { return m_body.size() - m_bodyRead; }

    // Basic credentials for the request, when user is given. Set before open() or head().
    void setCredentials(const std::string* user, const std::string* password);

    // HEAD of path on host (a name or address with an optional ":port") over HTTP/1.1;
    // redirections followed. Afterwards headerBlock() and statusCode() describe the
    // final answer; nothing is sent when host is not a plain host.
    void head(bool overTls, const std::string& host, const std::string& path, const Waiter& waiter);
    // The final answer's status line and header lines as sent, each ending in CR LF,
    // then an empty line; nullopt when no complete head arrived.
    const std::optional<std::string>& headerBlock() const { return m_head.final(); }
    // The final answer's status code; 0 when none arrived.
    long statusCode() const { return m_handle.statusCode(); }
    // The address the final answer came from, redirections followed; "" before any.
    std::string effectiveUrl() const { return m_handle.effectiveUrl(); }
    // Why the request failed, in a few words ("too many redirects", "the server sent
    // less than 1 KB/s for 60 s"); empty when it did not.
    std::string failureText() const;
    // What a transfer that ended with result went through, in a few words, where the
    // result alone tells it.
    static std::string resultText(CURLcode result);
    // Whether the failure may pass when the request is made again: a refused or reset
    // connection, a timeout, the stall or low-speed limit, an answer cut short.
    bool failureMayPass() const;

    // From the session that drove the pool: the transfer has ended with result.
    void finished(CURLcode result) override;
    void admitted() override { m_lastActivity = std::chrono::steady_clock::now(); }
    std::size_t takeHeaderLine(std::string_view line) override;
    std::size_t takeBody(const char* data, std::size_t size) override;

private:
    enum class WaitEnd { Ready, Finished, Stalled, Interrupted };

    bool start(const std::string& url);
    WaitEnd waitFor(const std::function<bool()>& ready, const Waiter& waiter);
    WaitEnd noteStall();
    // waitFor, once more on a new connection when a kept one failed before the answer came.
    WaitEnd waitForAnswer(const std::function<bool()>& ready, const Waiter& waiter);
    bool stalled() const;
    // False when the head has grown beyond what any answer needs.
    bool noteHeaderLine(std::string_view line);

    static int onNewSocket(void* self, curl_socket_t socket, curlsocktype purpose);

    HttpSession& m_session;
    EasyHandle m_handle;
    bool m_done = false;
    CURLcode m_result = CURLE_OK;
    // Why the request failed where libcurl's result does not say it.
    std::string m_failure;
    bool m_redirectRefused = false;
    bool m_stalled = false;

    AnswerHead m_head;

    // Body bytes received but not yet read; the network is driven only when it is drained.
    std::string m_body;
    std::size_t m_bodyRead = 0;
    // Body bytes are taken only while this request waits for them. At other times
    // (another request of the session drives the network from an event handler)
    // the transfer is paused, so that unread bytes neither move nor pile up.
    bool m_waiting = false;
    bool m_paused = false;
    // The current attempt has made a connection of its own.
    bool m_openedSocket = false;

    std::chrono::steady_clock::time_point m_lastActivity;
};
