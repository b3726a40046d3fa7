#include "transfer/http/ProxyChoice.h"

#include "transfer/http/WebAddress.h"
#include "transfer/text/AsciiCase.h"
#include "transfer/text/Trimmed.h"

#include <array>
#include <memory>

std::optional<ProxyChoice> ProxyChoice::parse(std::string_view text)
{
    text = trimmedOfControls(text);
    ProxyChoice choice;
    if (text.empty())
        return choice;
    if (lowered(std::string(text)) == "system") {
        choice.m_kind = Kind::System;
        return choice;
    }
    std::string address(text);
    const auto schemeEnd = address.find("://");
    if (schemeEnd == std::string::npos)
        address = "http://" + address;
    const std::string scheme = lowered(address.substr(0, address.find("://")));
    if (scheme != "http" && scheme != "https" && scheme != "socks5" && scheme != "socks5h")
        return std::nullopt;
    // A control character or blank inside would end the address early, or differently, in libcurl.
    for (const char c : address) {
        if (static_cast<unsigned char>(c) <= ' ')
            return std::nullopt;
    }
    const std::optional<ParsedUrl> parsed = ParsedUrl::read(address, CURLU_NON_SUPPORT_SCHEME);
    if (!parsed || parsed->part(CURLUPART_HOST).empty())
        return std::nullopt;
    choice.m_kind = Kind::Address;
    choice.m_address = std::move(address);
    return choice;
}

namespace {

// Where the password of an address stands: after the colon of its user part, up to
// the "@"; nullopt when it has none.
std::optional<std::pair<std::size_t, std::size_t>> passwordSpan(const std::string& address)
{
    const auto start = address.find("://") + 3;
    const auto at = address.find('@', start);
    const auto pathStart = address.find('/', start);
    if (at == std::string::npos || (pathStart != std::string::npos && pathStart < at))
        return std::nullopt;
    const auto colon = address.find(':', start);
    if (colon == std::string::npos || colon > at)
        return std::nullopt;
    return std::pair { colon, at };
}

// The address with what stands between the end of its user name and the "@" replaced by stand.
std::string withPasswordAs(const std::string& address, std::string_view stand)
{
    const auto span = passwordSpan(address);
    if (!span)
        return address;
    return address.substr(0, span->first) + std::string(stand) + address.substr(span->second);
}

} // namespace

std::string ProxyChoice::shown() const
{
    switch (m_kind) {
    case Kind::Direct:
        return "direct";
    case Kind::System:
        return "system";
    case Kind::Address:
        break;
    }
    return withPasswordAs(m_address, ":***");
}

std::string ProxyChoice::withoutPassword() const
{
    switch (m_kind) {
    case Kind::Direct:
        return {};
    case Kind::System:
        return "system";
    case Kind::Address:
        break;
    }
    return withPasswordAs(m_address, "");
}

bool ProxyChoice::hasPassword() const
{
    return m_kind == Kind::Address && passwordSpan(m_address).has_value();
}

void ProxyChoice::applyTo(CURL* handle) const
{
    switch (m_kind) {
    case Kind::Direct:
        // An empty proxy is libcurl's word for none, whatever the environment says.
        curl_easy_setopt(handle, CURLOPT_PROXY, "");
        return;
    case Kind::System:
        // Unset, libcurl reads the proxy variables itself, as curl does.
        break;
    case Kind::Address:
        curl_easy_setopt(handle, CURLOPT_PROXY, m_address.c_str());
        break;
    }
}

std::vector<std::string> proxyVariablesSet(const EnvironmentLookup& lookup)
{
    // libcurl reads http_proxy only in lower case: a CGI program's HTTP_PROXY comes from a request.
    static constexpr std::array names { "http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy",
        "ALL_PROXY" };
    std::vector<std::string> set;
    for (const char* name : names) {
        if (const auto value = lookup(name); value && !trimmed(*value).empty())
            set.emplace_back(name);
    }
    return set;
}
