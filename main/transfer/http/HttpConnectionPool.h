#pragma once

// What every HTTP request of the program shares: one libcurl multi handle,
// whose connection cache and name cache outlive the sessions opened over it,
// and a share handle for TLS sessions, so that page, HEAD and transfer of
// every item go over a connection already open to their server. Sessions come
// and go as the Download rules say; the pool lives as long as its owner.

#include <chrono>
#include <cstddef>
#include <curl/curl.h>
#include <memory>
#include <utility>
#include <vector>

class SpeedLimit;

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

    // The budget that every transfer of the pool draws its received bytes from; none when
    // null. Given before the transfers start; its rate may change at any time.
    void setSpeedLimit(std::shared_ptr<SpeedLimit> limit);
    // For a write callback: whether handle may take bytes now; when not, the callback
    // pauses it, and perform() lets it go on once the budget allows.
    bool admit(CURL* handle, std::size_t bytes);
    // The receive block for a handle made now.
    long bufferSize(long usual) const;

private:
    HttpConnectionPool(CURLM* multi, CURLSH* shared);

    CURLM* m_multi;
    CURLSH* m_shared;
    std::shared_ptr<SpeedLimit> m_speedLimit;
};
