#pragma once

// What every HTTP request of the program shares: one libcurl multi handle,
// whose connection cache and name cache outlive the sessions opened over it,
// and a share handle for TLS sessions, so that page, HEAD and transfer of
// every item go over a connection already open to their server. Sessions come
// and go as the Download rules say; the pool lives as long as its owner.

#include <chrono>
#include <curl/curl.h>
#include <memory>
#include <utility>
#include <vector>

class HttpConnectionPool {
public:
    // Null when libcurl cannot make the handles.
    static std::shared_ptr<HttpConnectionPool> create();
    ~HttpConnectionPool();
    HttpConnectionPool(const HttpConnectionPool&) = delete;
    HttpConnectionPool& operator=(const HttpConnectionPool&) = delete;

    // Gives handle the pool's TLS session cache; it must be added here, not elsewhere.
    void share(CURL* handle) const;
    bool add(CURL* handle);
    void remove(CURL* handle);

    // A transfer that has ended: its handle and libcurl's result.
    using Finished = std::pair<CURL*, CURLcode>;

    // Moves every transfer of the pool on as far as it can go without waiting,
    // and gives back those that have ended. The pool knows nothing of who made
    // a handle: its owner passes each one on.
    std::vector<Finished> perform();
    // Waits at most maxWait for network activity.
    void poll(std::chrono::milliseconds maxWait);

private:
    HttpConnectionPool(CURLM* multi, CURLSH* shared);

    CURLM* m_multi;
    CURLSH* m_shared;
};
