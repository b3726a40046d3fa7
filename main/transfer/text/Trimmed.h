#pragma once

#include <string_view>

// text without the blanks around it: spaces and tabs, as around a header value, or
// the bytes that blanks names.
std::string_view trimmed(std::string_view text, std::string_view blanks = " \t");
// text without the spaces and control characters (bytes up to 0x20) around it, as a
// browser drops them around an address typed or copied with its line end.
std::string_view trimmedOfControls(std::string_view text);
