#pragma once

// A request of ours on the shared connections. Its easy handle's private
// pointer names it as this base, so that whoever drives the connections can
// tell it that libcurl has ended its transfer, whichever kind of request it is.

#include <curl/curl.h>

class HttpTransfer {
public:
    virtual void finished(CURLcode result) = 0;
    // The request waited in line for its server, and its transfer has just begun: time spent
    // in line is no silence of the server.
    virtual void admitted() { }

protected:
    ~HttpTransfer() = default;
};
