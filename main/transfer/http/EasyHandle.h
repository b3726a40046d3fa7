#pragma once

// The libcurl easy handle of one request on the session's shared connections:
// made with the session's settings, its private pointer naming the request, the
// answer's head lines and body bytes handed to the request, and taken off the
// connections and freed with it. At the end of a head that redirects it, the
// session hears where it goes, so that its connection counts with that server.
// The session outlives it.

#include <curl/curl.h>
#include <string>
#include <string_view>

class HttpSession;
class HttpTransfer;

class EasyHandle {
public:
    EasyHandle(HttpSession& session, HttpTransfer& request);
    ~EasyHandle();
    EasyHandle(const EasyHandle&) = delete;
    EasyHandle& operator=(const EasyHandle&) = delete;

    // False when libcurl could not make the handle; every call below then does nothing.
    explicit operator bool() const { return m_handle != nullptr; }
    CURL* curl() const { return m_handle; }

    // The address to open, as webaddress::forRequest reads it; false, and nothing set,
    // when it is not an http or https address.
    bool setUrl(std::string_view url);
    // A header line of our own ("Range: bytes=0-99"), sent on every attempt.
    void addHeader(const std::string& line);

    // Onto the session's connections; false without an address, when it is on them
    // already, or when the session cannot take it.
    bool add();
    // Off the connections; a transfer cut in its body leaves its connection unused.
    void remove();
    bool added() const { return m_added; }

    // The final answer's status code; 0 when none arrived.
    long statusCode() const;
    // The address the final answer came from, redirections followed; "" before any.
    std::string effectiveUrl() const;

private:
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* request);
    // Where the answer whose head has just ended sends the request, when libcurl follows it
    // there; "" when it does not redirect.
    std::string redirectTarget() const;

    HttpSession& m_session;
    HttpTransfer& m_request;
    CURL* m_handle = nullptr;
    curl_slist* m_headers = nullptr;
    bool m_hasUrl = false;
    bool m_added = false;
};
