#include "clip/MatchTexts.h"

#include <algorithm>

namespace clip {

namespace {

// Only A to Z fold: a Unicode folding would take texts that the main program
// then calls unsupported (a Kelvin sign for a k, say).
constexpr char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool containsNoCase(std::string_view text, std::string_view pattern)
{
    const auto hit = std::search(text.begin(), text.end(), pattern.begin(), pattern.end(),
        [](char a, char b) { return lowerAscii(a) == lowerAscii(b); });
    return hit != text.end();
}

} // namespace

qint16 GetPathType(std::string_view text)
{
    for (std::string_view matchText : MatchTexts) {
        if (containsNoCase(text, matchText))
            return 1;
    }
    return -1;
}

} // namespace clip
