#pragma once

// Bytes as a server sends them with "Content-Encoding: deflate" (a zlib stream)
// or "Content-Encoding: gzip" (one gzip member).

#include <string>

std::string zlibOf(const std::string& text);
std::string gzipOf(const std::string& text);
