#pragma once

// The numbers and words a benchmark of the transfer takes on its command line.

#include <cstdlib>
#include <string_view>

namespace bencharguments {

// Argument index as a number, fallback when it is not given.
inline unsigned long number(int argc, char** argv, int index, unsigned long fallback)
{
    return argc > index ? std::strtoul(argv[index], nullptr, 10) : fallback;
}

// Whether any argument from index on is word.
inline bool has(int argc, char** argv, int index, std::string_view word)
{
    for (int i = index; i < argc; ++i) {
        if (word == argv[i])
            return true;
    }
    return false;
}

} // namespace bencharguments
