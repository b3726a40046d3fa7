#include "queue/CleanFileName.h"

#include <string_view>

std::string CleanFileName(std::string_view value)
{
    std::string name(value);
    for (const char c : CleanFileNameRemoves)
        std::erase(name, c);
    return name.empty() ? std::string("Enter File Name") : name;
}
