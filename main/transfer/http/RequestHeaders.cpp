#include "transfer/http/RequestHeaders.h"

#include <algorithm>

namespace {

bool fitsOneLine(const std::string& text)
{
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

// The browser's value where it gave one that fits, else the program's own where it fits.
std::string oneOf(const std::string& browsers, const std::string& own)
{
    if (!browsers.empty() && fitsOneLine(browsers))
        return browsers;
    return fitsOneLine(own) ? own : std::string();
}

bool fitsCookie(const std::string& text)
{
    return fitsOneLine(text) && text.find(';') == std::string::npos && text.find(' ') == std::string::npos;
}

} // namespace

std::string RequestHeaders::agentOr(const std::string& own) const
{
    return oneOf(userAgent, own);
}

std::string RequestHeaders::refererOr(const std::string& own) const
{
    return oneOf(referer, own);
}

void RequestHeaders::applyCookiesTo(CURL* handle) const
{
    if (cookies.empty())
        return;
    // Into the cookie engine of this handle alone, read from no file and written to none.
    curl_easy_setopt(handle, CURLOPT_COOKIEFILE, "");
    for (const Cookie& cookie : cookies) {
        if (cookie.host.empty() || !fitsCookie(cookie.host) || cookie.name.empty() || !fitsCookie(cookie.name)
            || cookie.name.find('=') != std::string::npos || !fitsCookie(cookie.value))
            continue;
        // Netscape's cookie line: the host without a leading dot and FALSE, for that host alone.
        const std::string line = cookie.host + "\tFALSE\t/\t" + (cookie.secure ? "TRUE" : "FALSE") + "\t0\t"
            + cookie.name + "\t" + cookie.value;
        curl_easy_setopt(handle, CURLOPT_COOKIELIST, line.c_str());
    }
}
