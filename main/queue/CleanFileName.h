#pragma once

#include <string>
#include <string_view>

// Removes \ / : * ? " < > | & from a file name; "Enter File Name" when nothing is left.
std::string CleanFileName(std::string_view value);
