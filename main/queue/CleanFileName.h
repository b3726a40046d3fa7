#pragma once

#include <string>
#include <string_view>

// The characters that CleanFileName takes out of a name: what a Windows file name may not
// hold, and the ampersand, so that a stored name is valid wherever the list goes.
inline constexpr std::string_view CleanFileNameRemoves = "\\/:*?\"<>|&";

// Removes \ / : * ? " < > | & from a file name; "Enter File Name" when nothing is left.
std::string CleanFileName(std::string_view value);
