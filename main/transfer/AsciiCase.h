#pragma once

// Header names, schemes and host names compare without regard to case, byte by
// byte, whatever the locale says.

#include <string>
#include <string_view>

std::string lowered(std::string_view text);
// lowerPrefix is written in lower case.
bool startsWithNoCase(std::string_view text, std::string_view lowerPrefix);
