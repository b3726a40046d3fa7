/*
 * Lowers text byte by byte, and tests prefixes on a lowered copy of the text's beginning.
 */
#include "AsciiCase.h"

#include <algorithm>
#include <cctype>

std::string lowered(std::string_view text)
{
    std::string result(text);
    // tolower() is undefined for negative values, which a plain char above 127 can be.
    std::transform(result.begin(), result.end(), result.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

bool startsWithNoCase(std::string_view text, std::string_view lowerPrefix)
{
    return text.size() >= lowerPrefix.size() && lowered(text.substr(0, lowerPrefix.size())) == lowerPrefix;
}
