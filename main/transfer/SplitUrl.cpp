#include "SplitUrl.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

// prefix is given in lower case.
bool startsWithNoCase(std::string_view text, std::string_view lowerPrefix)
{
    return text.size() >= lowerPrefix.size()
        && std::equal(lowerPrefix.begin(), lowerPrefix.end(), text.begin(),
            [](char p, char t) { return p == std::tolower(static_cast<unsigned char>(t)); });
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
