#pragma once

#include <string>
#include <string_view>

// Decodes every %XX escape (after "?" and "#" too); "+" and a "%" without two
// hex digits stay as they are. Gives "" for an empty input and for a result of
// 1024 characters or more, which would not fit the decoder's buffer.
std::string UnescapeUrl(std::string_view text);
