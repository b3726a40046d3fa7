#pragma once

// Bytes for a test's served files.

#include <cstddef>
#include <string>

// Bytes that differ from their neighbours, so that a piece put in the wrong place shows;
// another seed (not a multiple of 256 apart) gives another version of the same length that
// differs at every byte.
inline std::string patternBytes(std::size_t size, std::size_t seed = 0)
{
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>((i * 7 + i / 251 + i / 65521 + seed) % 256);
    return body;
}
