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

bool fitsCookie(const std::string& text)
{
    return fitsOneLine(text) && text.find(';') == std::string::npos && text.find(' ') == std::string::npos;
}

} // namespace

void RequestHeaders::applyTo(CURL* handle) const
{
    if (!userAgent.empty() && fitsOneLine(userAgent))
        curl_easy_setopt(handle, CURLOPT_USERAGENT, userAgent.c_str());
    if (!referer.empty() && fitsOneLine(referer))
        curl_easy_setopt(handle, CURLOPT_REFERER, referer.c_str());
    if (cookies.empty())
        return;
    // The cookie engine of this handle alone, read from no file and written to none.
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
