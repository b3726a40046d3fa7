/*
 * Puts web addresses through libcurl's URL parser and hands the wanted parts back as strings.
 * ParsedUrl owns the parser's handle, and each function of webaddress parses its input afresh, so
 * no state outlives a call. What cannot be read travels up as nullopt or false and reaches the
 * caller as an empty string or false.
 */
#include "transfer/http/WebAddress.h"

#include "transfer/text/AsciiCase.h"
#include "transfer/text/Trimmed.h"

namespace {

// Owns the string that curl_url_get() allocates, so that part() frees it on both of its ways out;
// curl_free() takes null.
struct CurlText {
    char* text = nullptr;
    ~CurlText() { curl_free(text); }
};

// The address with blanks around it dropped and every space percent-encoded, read
// with the encoding of what may not stand in a request.
std::optional<ParsedUrl> readForRequest(std::string_view url, unsigned int flags = 0)
{
    // Trimming comes before the loop, or a blank at the end would become a "%20" that belongs to
    // the address.
    url = trimmedOfControls(url);
    std::string spaced;
    spaced.reserve(url.size());
    for (const char c : url) {
        if (c == ' ')
            spaced += "%20";
        else
            spaced += c;
    }
    return ParsedUrl::read(spaced, CURLU_URLENCODE | flags);
}

} // namespace

std::optional<ParsedUrl> ParsedUrl::read(std::string_view url, unsigned int flags)
{
    if (url.find('\0') != std::string_view::npos)
        return std::nullopt;
    ParsedUrl parsed;
    parsed.m_url.reset(curl_url());
    if (!parsed.m_url
        || curl_url_set(parsed.m_url.get(), CURLUPART_URL, std::string(url).c_str(), flags) != CURLUE_OK)
        return std::nullopt;
    return parsed;
}

std::string ParsedUrl::part(CURLUPart which, unsigned int flags) const
{
    CurlText text;
    // libcurl reports a part the address lacks as an error, so a missing part and a failed read
    // both give "".
    if (curl_url_get(m_url.get(), which, &text.text, flags) != CURLUE_OK || !text.text)
        return {};
    return text.text;
}

bool ParsedUrl::moveTo(std::string_view reference, unsigned int flags)
{
    if (reference.find('\0') != std::string_view::npos)
        return false;
    return curl_url_set(m_url.get(), CURLUPART_URL, std::string(reference).c_str(), flags) == CURLUE_OK;
}

namespace webaddress {

std::string forRequest(std::string_view url)
{
    const std::optional<ParsedUrl> parsed = readForRequest(url);
    if (!parsed)
        return {};
    const std::string scheme = parsed->part(CURLUPART_SCHEME);
    if (scheme != "http" && scheme != "https")
        return {};
    return parsed->part(CURLUPART_URL);
}

bool namesHost(std::string_view url, std::string_view host)
{
    if (host.empty())
        return false;
    const std::optional<ParsedUrl> parsed = readForRequest(url);
    if (!parsed)
        return false;
    std::string named = parsed->part(CURLUPART_HOST);
    if (const std::string port = parsed->part(CURLUPART_PORT); !named.empty() && !port.empty())
        named += ":" + port;
    return lowered(named) == lowered(host);
}

std::string pathOf(std::string_view url)
{
    if (url.find("://") == std::string_view::npos)
        return std::string(url.substr(0, url.find_first_of("?#")));
    // Only the path is wanted, so a scheme that libcurl cannot fetch is let through.
    const std::optional<ParsedUrl> parsed = readForRequest(url, CURLU_NON_SUPPORT_SCHEME);
    return parsed ? parsed->part(CURLUPART_PATH) : std::string();
}

std::string followed(std::string_view from, std::string_view location)
{
    std::optional<ParsedUrl> parsed = ParsedUrl::read(from, CURLU_URLENCODE);
    if (!parsed || !parsed->moveTo(trimmedOfControls(location), CURLU_URLENCODE))
        return {};
    const std::string scheme = lowered(parsed->part(CURLUPART_SCHEME));
    if (scheme != "http" && scheme != "https")
        return {};
    return parsed->part(CURLUPART_URL);
}

} // namespace webaddress
