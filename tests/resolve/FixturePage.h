/*
 * Turns a fixture's name into its path and returns the file's bytes, throwing with the name if it
 * cannot be read.
 */
#pragma once

// The sample pages under tests/fixtures/pages, read byte for byte.

#include "tests/support/TestFiles.h"

#include <stdexcept>
#include <string>
#include <string_view>

inline std::string fixturePath(std::string_view name)
{
    return std::string(TARVIK_FIXTURES_DIR) + "/pages/" + std::string(name);
}

inline std::string fixturePage(std::string_view name)
{
    std::optional<std::string> bytes = readFile(fixturePath(name));
    if (!bytes)
        throw std::runtime_error("missing fixture page " + std::string(name));
    // Moved because the optional's content would otherwise be copied.
    return std::move(*bytes);
}
