#pragma once

// The root of all HTTP work of one Download: a libcurl multi handle and the
// settings that every request made through it shares. Closing the session
// closes every connection it kept open.

#include <chrono>
#include <curl/curl.h>
#include <memory>
#include <string>

class HttpSession {
public:
    // Null when libcurl cannot make the handle.
    static std::unique_ptr<HttpSession> open(
        std::string agent, std::chrono::milliseconds connectLimit, std::chrono::milliseconds stallLimit);
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // A new easy handle with the shared settings, or null.
    CURL* newHandle() const;
    bool add(CURL* handle);
    void remove(CURL* handle);

    // Moves every transfer on as far as it can go without waiting.
    void perform();
    // Waits at most maxWait for network activity.
    void poll(std::chrono::milliseconds maxWait);

    // How long a request may wait without receiving anything.
    std::chrono::milliseconds stallLimit() const { return m_stallLimit; }
    // For requests made from now on.
    void setLimits(std::chrono::milliseconds connectLimit, std::chrono::milliseconds stallLimit);

private:
    HttpSession(CURLM* multi, std::string agent, std::chrono::milliseconds connectLimit,
        std::chrono::milliseconds stallLimit);

    CURLM* m_multi;
    std::string m_agent;
    std::chrono::milliseconds m_connectLimit;
    std::chrono::milliseconds m_stallLimit;
};
