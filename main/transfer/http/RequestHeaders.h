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
    // The agent and the Referer that a request carries: the browser's where it gave one,
    // else the program's own (none when empty). A text that could break out of its
    // header line (a line end, a NUL) is never sent: "" stands for none.
    std::string agentOr(const std::string& own) const;
    std::string refererOr(const std::string& own) const;
    // Sets the cookies on a new easy handle. A cookie that could break out of its line
    // (a line end, a NUL, a tab, a ";") is left out.
    void applyCookiesTo(CURL* handle) const;
};
