#pragma once

// A request made beside the running transfer, on the same connections: a GET
// whose body is kept in memory, or a HEAD whose header block is kept. It moves
// on whenever anything drives the connections (the running transfer does, all
// the time), and never waits by itself unless asked to finish.

#include "transfer/http/AnswerHead.h"
#include "transfer/http/EasyHandle.h"
#include "transfer/http/HttpTransfer.h"

#include <QtGlobal>
#include <chrono>
#include <curl/curl.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class HttpSession;

class SideRequest : public HttpTransfer {
public:
    enum class Kind { Page, Head };

    // A Page may come compressed and is decoded; it stops, failed, past maxBytes.
    SideRequest(std::shared_ptr<HttpSession> session, Kind kind, const std::string& url, qint64 maxBytes = 0);
    virtual ~SideRequest();
    SideRequest(const SideRequest&) = delete;
    SideRequest& operator=(const SideRequest&) = delete;

    bool started() const;
    bool done() const { return m_done; }
    // Done, with an answer whose head arrived whole.
    bool succeeded() const { return m_done && m_result == CURLE_OK && m_head.final().has_value(); }
    // Drives the connections until done, letting pass() run between waits; false when
    // pass() asked to stop or nothing came within the session's stall limit.
    bool finish(const std::function<bool()>& pass);

    // The final answer's status line and header lines, each ending in CR LF, then an empty line.
    const std::optional<std::string>& headerBlock() const { return m_head.final(); }
    long statusCode() const;
    // The address that answered in the end, redirections followed.
    std::string effectiveUrl() const;
    const std::string& body() const { return m_body; }
    // The body passed maxBytes, and the request stopped there.
    bool overLimit() const { return m_overLimit; }

    // Called once the request has ended, from whatever drives the connections, outside
    // libcurl's own callbacks (so it may start other requests).
    void setOnDone(std::function<void()> onDone) { m_onDone = std::move(onDone); }

    void finished(CURLcode result) override;
    void admitted() override { m_admittedAt = std::chrono::steady_clock::now(); }
    std::size_t takeHeaderLine(std::string_view line) override;
    std::size_t takeBody(const char* data, std::size_t size) override;

private:
    std::shared_ptr<HttpSession> m_session;
    // Declared after the session, which it needs while it is freed; none without a session.
    std::optional<EasyHandle> m_handle;
    qint64 m_maxBytes;
    // When its transfer began, after it had waited in line for its server.
    std::chrono::steady_clock::time_point m_admittedAt;
    bool m_done = false;
    CURLcode m_result = CURLE_OK;
    AnswerHead m_head;
    std::string m_body;
    bool m_overLimit = false;
    std::function<void()> m_onDone;
};
