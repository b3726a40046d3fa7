#pragma once

// An address that a playlist or manifest names, resolved against the
// address of the text that names it. Only http and https are taken: a
// playlist must never make the program read a local file or speak another
// protocol.

#include <string>
#include <string_view>

namespace streamaddress {
// reference resolved against base; throws StreamError when the result is not an http or
// https address.
std::string resolve(const std::string& base, std::string_view reference);
} // namespace streamaddress
