#include "SplitUrl.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size()
        && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
           });
}

} // namespace

void SplitUrl(std::string& sUrl, std::string& sPath)
{
    // https is stripped too: every video site answers over TLS today.
    if (startsWithNoCase(sUrl, "http://"))
        sUrl.erase(0, 7);
    else if (startsWithNoCase(sUrl, "https://"))
        sUrl.erase(0, 8);

    const auto slash = sUrl.find('/');
    if (slash == std::string::npos)
        return;
    sPath = sUrl.substr(slash);
    sUrl.erase(slash);
}
