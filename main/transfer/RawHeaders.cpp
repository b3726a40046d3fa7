/*
 * Searches a header block through a lowered copy but cuts values from the original text, so their
 * case survives, and reads numbers strictly.
 */
#include "RawHeaders.h"

#include "AsciiCase.h"

#include <charconv>
#include <cmath>

RawHeaders::RawHeaders(std::string buffer)
    : m_text(std::move(buffer))
    , m_lower(lowered(m_text))
{
}

std::optional<std::string> RawHeaders::valueAfter(std::string_view searched) const
{
    const auto at = m_lower.find(lowered(searched));
    if (at == std::string::npos)
        return std::nullopt;
    // An offset from the lowered copy is used in the original, so lowered() must keep the length.
    const auto begin = at + searched.size();
    // Searching "Length: " in "Length: 42\r\n" gives "42"; without a CR LF the value runs to a NUL
    // or the end.
    auto end = m_text.find("\r\n", begin);
    if (end == std::string::npos)
        end = m_text.find('\0', begin);
    return m_text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

bool RawHeaders::contains(std::string_view searched) const
{
    return m_lower.find(lowered(searched)) != std::string::npos;
}

std::optional<float> RawHeaders::toSingle(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return std::nullopt;
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    // std::from_chars does not accept a leading plus.
    if (text.starts_with('+'))
        text.remove_prefix(1);
    float value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "inf" and "nan" are words, not numbers of bytes.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}
