#pragma once

// The root of the HTTP work of one Download operation: the settings that every
// request made through it shares, over the program's connection pool. Closing
// the session leaves the pool's connections open for the next one.

#include "transfer/http/CertificateAuthorities.h"
#include "transfer/http/ProxyChoice.h"

#include <chrono>
#include <cstddef>
#include <curl/curl.h>
#include <memory>
#include <string>
#include <utility>

class HttpConnectionPool;
struct RequestHeaders;

class HttpSession {
public:
    // A transfer that stays under bytesPerSecond for the duration over fails. Every
    // byte resets the stall limit, so a server dripping a byte now and then passes that one.
    struct LowSpeed {
        long bytesPerSecond = 1024;
        std::chrono::seconds over { 60 };
    };

    // Null when there is no pool.
    static std::unique_ptr<HttpSession> open(std::shared_ptr<HttpConnectionPool> pool, std::string agent,
        std::chrono::milliseconds connectLimit, std::chrono::milliseconds stallLimit);
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // A new easy handle with the shared settings, or null.
    CURL* newHandle() const;
    // Makes handle a HEAD request that asks about a file as it is stored.
    static void askAboutFile(CURL* handle);
    bool add(CURL* handle);
    void remove(CURL* handle);
    // For a write callback: whether handle may take bytes now, under the pool's speed
    // limit; when not, the callback pauses it and the pool lets it go on in time.
    bool admit(CURL* handle, std::size_t bytes);

    // Moves every transfer on as far as it can go without waiting, and tells each
    // request whose transfer has ended.
    void perform();
    // Waits at most maxWait for network activity.
    void poll(std::chrono::milliseconds maxWait);
    // How many connections a transfer may add to url's server now, when the pool shares a
    // count of each server's connections with other pools; a great many otherwise.
    int room(const std::string& url) const;
    // Whether handle's request waits in line for its server, so that its silence is no stall.
    bool inLine(CURL* handle) const;
    // handle's answer redirects it to url; false when its transfer must end here and begin
    // again at url once that server has a connection free (see HttpConnectionPool).
    bool redirected(CURL* handle, const std::string& url);

    // How long a request may wait without receiving anything.
    std::chrono::milliseconds stallLimit() const { return m_stallLimit; }
    std::chrono::milliseconds connectLimit() const { return m_connectLimit; }
    const LowSpeed& lowSpeed() const { return m_lowSpeed; }
    // For requests made from now on.
    void setLimits(std::chrono::milliseconds connectLimit, std::chrono::milliseconds stallLimit);
    void setLowSpeed(LowSpeed lowSpeed) { m_lowSpeed = lowSpeed; }
    // The agent text and the Referer (none when empty) of requests made from now on, where
    // the item's headers bring none of their own: theirs go first.
    void setAgent(std::string agent) { m_agent = std::move(agent); }
    void setReferer(std::string referer) { m_referer = std::move(referer); }
    // What the requests made from now on carry for their item; none when null.
    void setRequestHeaders(std::shared_ptr<const RequestHeaders> headers)
    {
        m_requestHeaders = std::move(headers);
    }
    // How requests made from now on reach the network; directly by default.
    void setProxy(ProxyChoice proxy) { m_proxy = std::move(proxy); }

private:
    HttpSession(std::shared_ptr<HttpConnectionPool> pool, std::string agent,
        std::chrono::milliseconds connectLimit, std::chrono::milliseconds stallLimit);

    std::shared_ptr<HttpConnectionPool> m_pool;
    std::string m_agent;
    std::string m_referer;
    std::chrono::milliseconds m_connectLimit;
    std::chrono::milliseconds m_stallLimit;
    LowSpeed m_lowSpeed;
    // Read from the environment when the session opens.
    CertificateAuthorities m_authorities;
    std::shared_ptr<const RequestHeaders> m_requestHeaders;
    ProxyChoice m_proxy;
};
