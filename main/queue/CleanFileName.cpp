#include "queue/CleanFileName.h"

#include <string_view>

std::string CleanFileName(std::string_view value)
{
    // What a Windows file name may not hold, and the ampersand, in this order.
    constexpr std::string_view removed = "\\/:*?\"<>|&";
    std::string name(value);
    for (const char c : removed)
        std::erase(name, c);
    return name.empty() ? std::string("Enter File Name") : name;
}
