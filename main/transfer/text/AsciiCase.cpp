#include "transfer/text/AsciiCase.h"

#include <algorithm>

std::string lowered(std::string_view text)
{
    std::string result(text);
    std::ranges::transform(result, result.begin(), lowerAscii);
    return result;
}

bool startsWithNoCase(std::string_view text, std::string_view lowerPrefix)
{
    return text.size() >= lowerPrefix.size() && lowered(text.substr(0, lowerPrefix.size())) == lowerPrefix;
}
