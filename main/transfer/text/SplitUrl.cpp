#include "transfer/text/SplitUrl.h"

#include "transfer/text/AsciiCase.h"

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
