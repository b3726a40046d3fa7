#pragma once

// Header names, schemes, host names and the markers of a page compare without
// regard to case, byte by byte, whatever the locale says: only A to Z fold, and
// bytes of 0x80 and above stay as they are. Plain C++, free of Qt, so that the
// byte-text layer above the transfer shares it.

#include <string>
#include <string_view>

constexpr char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowered(std::string_view text);
// lowerPrefix is written in lower case.
bool startsWithNoCase(std::string_view text, std::string_view lowerPrefix);
