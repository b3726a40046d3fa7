#pragma once

// The text primitives the page extractors are written in. Texts are bytes,
// one character per byte; positions are 1-based and 0 means "not found".
// A 0 flows into the arithmetic that follows like any other position, so the
// extractors' recipes can run on with it; what they cannot do (a start below
// 1, a negative length) throws TextError, which the extractor boundary turns
// into an empty result.

#include <stdexcept>
#include <string>
#include <string_view>

namespace text {

using Pos = long long;

class TextError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Insensitive folds the letters A to Z only (lowerAscii), whatever the locale.
enum class Case { Insensitive, Sensitive };

// First occurrence starting at or after `from`; 0 when none or `from` is past the end.
Pos find(std::string_view text, std::string_view pattern, Pos from, Case cs = Case::Insensitive);
// Last occurrence lying wholly within the first `upTo` characters; -1 = the whole text.
Pos findLast(std::string_view text, std::string_view pattern, Pos upTo, Case cs = Case::Insensitive);
// From `start` to the end, or at most `length` characters; "" when start is past the end.
std::string cut(std::string_view text, Pos start);
std::string cut(std::string_view text, Pos start, Pos length);
std::string left(std::string_view text, Pos n);
std::string right(std::string_view text, Pos n);
// Every occurrence, left to right, without overlap.
std::string replaceAll(
    std::string_view text, std::string_view oldText, std::string_view newText, Case cs = Case::Insensitive);
std::string reverse(std::string_view text);
bool contains(std::string_view text, std::string_view pattern);

} // namespace text
