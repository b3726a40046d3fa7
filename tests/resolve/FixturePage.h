#pragma once

// The sample pages under tests/fixtures/pages, read byte for byte.

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

inline std::string fixturePath(std::string_view name)
{
    return std::string(TARVIK_FIXTURES_DIR) + "/pages/" + std::string(name);
}

inline std::string fixturePage(std::string_view name)
{
    std::ifstream in(fixturePath(name), std::ios::binary);
    if (!in)
        throw std::runtime_error("missing fixture page " + std::string(name));
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}
