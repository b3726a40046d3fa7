#pragma once

// What an item's requests carry beside the program's own headers when the item came
// from a browser: the browser's agent, the page as Referer, and the cookies of the
// hosts it came from. Held in memory only, for the requests of that item. Each
// cookie goes to its own host alone, and over https alone when it is secure; libcurl's
// cookie engine keeps to that on redirections too.

#include <curl/curl.h>
#include <string>
#include <vector>

struct RequestHeaders {
    struct Cookie {
        // The host the cookie belongs to, exactly (no subdomains).
        std::string host;
        std::string name;
        std::string value;
        bool secure = false;
    };

    // Empty: the program's own agent.
    std::string userAgent;
    // Empty: none.
    std::string referer;
    std::vector<Cookie> cookies;

    bool empty() const { return userAgent.empty() && referer.empty() && cookies.empty(); }
    // Sets them on a new easy handle, after the session's own settings. A value that could
    // break out of its header (a line end, a NUL, a tab in a cookie) is left out.
    void applyTo(CURL* handle) const;
};
