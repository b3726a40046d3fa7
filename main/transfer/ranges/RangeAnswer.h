#pragma once

// What an answer to a range request says about the file it came from: the
// bytes it carries (Content-Range), the version of the file (its validator),
// and whether its body is the file as stored.

#include "transfer/http/RawHeaders.h"

#include <cstdint>
#include <optional>
#include <string>

namespace rangeanswer {

// "Content-Range: bytes FIRST-LAST/TOTAL"; total -1 for "*".
struct ContentRange {
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::int64_t total = -1;
};

// nullopt unless there is exactly one Content-Range, of bytes, with last >= first and,
// where a total is given, last < total.
std::optional<ContentRange> contentRange(const RawHeaders& head);
// The validator for If-Range: the answer's ETag when strong, else its Last-Modified;
// empty when it has neither.
std::string validatorOf(const RawHeaders& head);
// Whether the answer is of the version that validator names: the same strong ETag, or,
// for a validator that is a Last-Modified, the same Last-Modified.
bool carries(const RawHeaders& head, const std::string& validator);
// Whether the body is coded (gzip and the like): it holds no byte ranges of the file.
bool isEncoded(const RawHeaders& head);

} // namespace rangeanswer
