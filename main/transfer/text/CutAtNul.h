#pragma once

#include <string>
#include <string_view>

// The part of text before its first NUL; all of it when it has none.
std::string CutAtNul(std::string_view text);
