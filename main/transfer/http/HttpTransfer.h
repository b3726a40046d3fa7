#pragma once

// A request of ours on the shared connections. Its easy handle's private
// pointer names it as this base, so that whoever drives the connections can
// tell it that libcurl has ended its transfer, whichever kind of request it is;
// its EasyHandle hands it the answer's head and body.

#include <cstddef>
#include <curl/curl.h>
#include <string_view>

class HttpTransfer {
public:
    virtual void finished(CURLcode result) = 0;
    // The request waited in line for its server, and its transfer has just begun: time spent
    // in line is no silence of the server.
    virtual void admitted() { }
    // One line of an answer's head, its CR LF included; a count short of its size ends
    // the transfer.
    virtual std::size_t takeHeaderLine(std::string_view line) = 0;
    // Bytes of the body: their size when taken, CURL_WRITEFUNC_PAUSE to pause the
    // transfer, a short count to end it.
    virtual std::size_t takeBody(const char* data, std::size_t size) = 0;

protected:
    ~HttpTransfer() = default;
};
