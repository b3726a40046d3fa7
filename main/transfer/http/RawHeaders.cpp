#include "transfer/http/RawHeaders.h"

#include "transfer/text/AsciiCase.h"
#include "transfer/text/Trimmed.h"

#include <charconv>
#include <cmath>

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = lowerAscii(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Well-formed UTF-8 without overlong forms or surrogates.
bool isUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xc2 && c <= 0xdf) {
            length = 2;
            code = c & 0x1f;
        } else if (c >= 0xe0 && c <= 0xef) {
            length = 3;
            code = c & 0x0f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            length = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3f);
        }
        if ((length == 3 && (code < 0x800 || (code >= 0xd800 && code <= 0xdfff)))
            || (length == 4 && (code < 0x10000 || code > 0x10ffff)))
            return false;
        i += length;
    }
    return true;
}

} // namespace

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
    const auto begin = at + searched.size();
    auto end = m_text.find("\r\n", begin);
    if (end == std::string::npos)
        end = m_text.find('\0', begin);
    return m_text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

bool RawHeaders::contains(std::string_view searched) const
{
    return m_lower.find(lowered(searched)) != std::string::npos;
}

std::vector<std::string> RawHeaders::fieldValues(std::string_view name) const
{
    std::vector<std::string> values;
    const std::string wanted = lowered(name);
    const std::string_view lower(m_lower);
    // The first line is the status line; the block ends at its empty line or its NUL.
    auto lineStart = lower.find("\r\n");
    while (lineStart != std::string_view::npos) {
        lineStart += 2;
        const auto lineEnd = lower.find("\r\n", lineStart);
        if (lineEnd == std::string_view::npos || lineEnd == lineStart)
            break;
        const std::string_view line = lower.substr(lineStart, lineEnd - lineStart);
        const auto colon = line.find(':');
        if (colon != std::string_view::npos && line.substr(0, colon) == wanted) {
            const std::string_view original(m_text.data() + lineStart + colon + 1, line.size() - colon - 1);
            values.emplace_back(trimmed(original));
        }
        lineStart = lineEnd;
    }
    return values;
}

std::string RawHeaders::firstValue(std::string_view name) const
{
    const auto values = fieldValues(name);
    return values.empty() ? std::string() : values.front();
}

bool RawHeaders::lengthsDisagree(const std::vector<std::string>& lengths)
{
    for (const std::string& other : lengths) {
        const auto count = toByteCount(other);
        if (other != lengths.front() && (!count || count != toByteCount(lengths.front())))
            return true;
    }
    return false;
}

std::optional<float> RawHeaders::toSingle(std::string_view text)
{
    text = trimmed(text);
    if (text.empty())
        return std::nullopt;
    if (text.starts_with('+'))
        text.remove_prefix(1);
    float value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "inf" and "nan" are words, not numbers of bytes.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> RawHeaders::toByteCount(std::string_view text)
{
    text = trimmed(text);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string RawHeaders::parameterValue(std::string_view value)
{
    bool quoted = false;
    std::size_t end = 0;
    for (; end < value.size(); ++end) {
        const char c = value[end];
        if (quoted && c == '\\' && end + 1 < value.size())
            ++end;
        else if (c == '"')
            quoted = !quoted;
        else if (c == ';' && !quoted)
            break;
    }
    const std::string_view whole = trimmed(value.substr(0, end));
    if (!whole.starts_with('"'))
        return std::string(whole);
    // A quoted string: its quotation marks go, and a backslash keeps the character after it.
    std::string unquoted;
    for (std::size_t i = 1; i < whole.size(); ++i) {
        const char c = whole[i];
        if (c == '"')
            break;
        if (c == '\\' && i + 1 < whole.size())
            ++i;
        unquoted += whole[i];
    }
    return unquoted;
}

std::optional<std::string> RawHeaders::decodeUtf8ExtendedValue(std::string_view value)
{
    const auto charsetEnd = value.find('\'');
    if (charsetEnd == std::string_view::npos || lowered(trimmed(value.substr(0, charsetEnd))) != "utf-8")
        return std::nullopt;
    const auto languageEnd = value.find('\'', charsetEnd + 1);
    if (languageEnd == std::string_view::npos)
        return std::nullopt;
    const std::string_view encoded = value.substr(languageEnd + 1);
    std::string decoded;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            decoded += encoded[i];
            continue;
        }
        const int high = i + 2 < encoded.size() ? hexDigit(encoded[i + 1]) : -1;
        const int low = high >= 0 ? hexDigit(encoded[i + 2]) : -1;
        if (low < 0)
            return std::nullopt;
        decoded += static_cast<char>(high << 4 | low);
        i += 2;
    }
    if (decoded.empty() || !isUtf8(decoded))
        return std::nullopt;
    return decoded;
}
