#pragma once

// Texts from servers and address lists may hold control characters, which a
// terminal would obey: an escape sequence in a file name could clear the screen
// or retitle the window.

#include <string>
#include <string_view>

// text with every control character (C0, DEL, and the C1 range written in UTF-8)
// replaced by replacement.
std::string printableText(std::string_view text, char replacement);
