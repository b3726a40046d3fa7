/*
 * Searches and cuts byte strings by 1-based position, converting to the 0-based offsets of
 * string_view at the edges of each function. Both searches and replaceAll share one ASCII case
 * folding, while the cutting functions clamp lengths to the text. Limits are checked while they
 * are still signed, because a negative number cast to size_t would become a huge offset.
 */
#include "resolve/TextPrimitives.h"

#include "transfer/AsciiCase.h"

#include <algorithm>
#include <cstddef>

namespace text {

namespace {

bool equalFolded(char a, char b)
{
    return lowerAscii(a) == lowerAscii(b);
}

void requireStart(Pos start)
{
    if (start < 1)
        throw TextError("start position below 1");
}

void requireCount(Pos n)
{
    if (n < 0)
        throw TextError("negative length");
}

Pos toPos(std::size_t index)
{
    return static_cast<Pos>(index) + 1;
}

// Index of the first occurrence at or after `offset`, or npos.
std::size_t searchFrom(std::string_view text, std::string_view pattern, std::size_t offset, Case cs)
{
    if (cs == Case::Sensitive)
        return text.find(pattern, offset);
    // The offset must not exceed the text's size, or the start iterator would lie past the end.
    // find returns before that can happen, and replaceAll never moves beyond the end of a hit.
    const auto it = std::search(text.begin() + static_cast<std::ptrdiff_t>(offset), text.end(),
        pattern.begin(), pattern.end(), equalFolded);
    if (it == text.end() && !pattern.empty())
        return std::string_view::npos;
    return static_cast<std::size_t>(it - text.begin());
}

} // namespace

Pos find(std::string_view text, std::string_view pattern, Pos from, Case cs)
{
    requireStart(from);
    if (from > static_cast<Pos>(text.size()))
        return 0;
    // With text "abcab", pattern "b" and from 3, the search starts at offset 2, hits index 4 and
    // returns 5.
    const std::size_t index = searchFrom(text, pattern, static_cast<std::size_t>(from - 1), cs);
    return index == std::string_view::npos ? 0 : toPos(index);
}

Pos findLast(std::string_view text, std::string_view pattern, Pos upTo, Case cs)
{
    if (upTo == 0 || upTo < -1)
        throw TextError("findLast limit must be -1 or at least 1");
    // Cutting the text first makes the whole match lie within the limit: in "abcabc" with upTo 4,
    // "bc" is sought in "abca" and found at 2, not 5.
    const std::string_view head = (upTo == -1 || upTo >= static_cast<Pos>(text.size()))
        ? text
        : text.substr(0, static_cast<std::size_t>(upTo));
    // An empty pattern matches at the last character of the head, which gives 0 for an empty text.
    if (pattern.empty())
        return static_cast<Pos>(head.size());
    if (pattern.size() > head.size())
        return 0;
    if (cs == Case::Sensitive) {
        const std::size_t index = head.rfind(pattern);
        return index == std::string_view::npos ? 0 : toPos(index);
    }
    const auto it = std::find_end(head.begin(), head.end(), pattern.begin(), pattern.end(), equalFolded);
    return it == head.end() ? 0 : toPos(static_cast<std::size_t>(it - head.begin()));
}

std::string cut(std::string_view text, Pos start)
{
    requireStart(start);
    if (start > static_cast<Pos>(text.size()))
        return {};
    return std::string(text.substr(static_cast<std::size_t>(start - 1)));
}

std::string cut(std::string_view text, Pos start, Pos length)
{
    requireStart(start);
    requireCount(length);
    if (start > static_cast<Pos>(text.size()))
        return {};
    const auto offset = static_cast<std::size_t>(start - 1);
    // The length is clamped to what is left: start 3 and length 10 in "abcd" leave 2 characters,
    // "cd".
    const auto available = static_cast<Pos>(text.size() - offset);
    return std::string(text.substr(offset, static_cast<std::size_t>(std::min(length, available))));
}

std::string left(std::string_view text, Pos n)
{
    requireCount(n);
    return std::string(
        text.substr(0, static_cast<std::size_t>(std::min<Pos>(n, static_cast<Pos>(text.size())))));
}

std::string right(std::string_view text, Pos n)
{
    requireCount(n);
    const auto count = static_cast<std::size_t>(std::min<Pos>(n, static_cast<Pos>(text.size())));
    return std::string(text.substr(text.size() - count));
}

std::string replaceAll(std::string_view text, std::string_view oldText, std::string_view newText, Case cs)
{
    // An empty pattern would match at every step without moving on, and the loop would never end.
    if (oldText.empty())
        return std::string(text);
    std::string result;
    result.reserve(text.size());
    std::size_t done = 0;
    for (std::size_t hit = searchFrom(text, oldText, 0, cs); hit != std::string_view::npos;
         hit = searchFrom(text, oldText, done, cs)) {
        result.append(text.substr(done, hit - done));
        result.append(newText);
        // The search resumes after the replaced text and never looks at newText, so a replacement
        // that contains oldText cannot loop. Replacing "aa" by "b" in "aaa" gives "ba".
        done = hit + oldText.size();
    }
    result.append(text.substr(done));
    return result;
}

std::string reverse(std::string_view text)
{
    return std::string(text.rbegin(), text.rend());
}

bool contains(std::string_view text, std::string_view pattern)
{
    // An empty text contains nothing, not even an empty pattern, since position 1 is already past
    // its end.
    return text::find(text, pattern, 1) != 0;
}

} // namespace text
