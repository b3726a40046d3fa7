#include "resolve/UnescapeUrl.h"

#include "resolve/TextPrimitives.h"

#include <cstddef>

namespace {

// The decoder writes into a buffer of this many characters, its NUL included.
constexpr std::size_t BufferSize = 1024;

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string unescaped(std::string_view text)
{
    // The decoder reads a C string, so the text ends at its first NUL.
    text = text.substr(0, text.find('\0'));
    std::string out;
    out.reserve(text.size() < BufferSize ? text.size() : BufferSize);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                c = static_cast<char>(high * 16 + low);
                i += 2;
            }
        }
        out.push_back(c);
        // A result that leaves no room for the NUL does not fit at all.
        if (out.size() >= BufferSize)
            return {};
    }
    return out;
}

} // namespace

std::string UnescapeUrl(std::string_view text)
{
    return text::traced(
        [&](const text::RuleTrace& trace) {
            text::TraceStep made;
            made.primitive = "UnescapeUrl";
            made.subject = trace.shown(text);
            return made;
        },
        [&]() -> std::string { return unescaped(text); },
        [](text::TraceStep& made, const std::string& result, const text::RuleTrace& trace) {
            made.result = trace.shown(result);
        });
}
