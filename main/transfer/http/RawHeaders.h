#pragma once

// The raw header block of an answer as the information request reads it:
// the text of the whole header buffer, searched without regard to case.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class RawHeaders {
public:
    explicit RawHeaders(std::string buffer);

    // The text right behind the first occurrence of searched up to, not
    // including, the next CR LF; nullopt when searched does not occur.
    std::optional<std::string> valueAfter(std::string_view searched) const;
    bool contains(std::string_view searched) const;
    // The values of every header line called name (without regard to case), blanks
    // around them removed, in the order sent.
    std::vector<std::string> fieldValues(std::string_view name) const;
    // The first of them; "" when there is none.
    std::string firstValue(std::string_view name) const;

    // Two Content-Length values that differ leave the length unknown: one of them lies,
    // and a client that picks either can be made to cut or pad the file.
    static bool lengthsDisagree(const std::vector<std::string>& lengths);
    // A decimal number as a 32-bit float (blanks around it allowed); nullopt when it is none.
    static std::optional<float> toSingle(std::string_view text);
    // Digits alone (blanks around them allowed) as a byte count; nullopt when they are
    // anything else or too large.
    static std::optional<std::int64_t> toByteCount(std::string_view text);

    // The value of a header parameter whose text begins value: it ends at the first ";"
    // outside quotation marks (the next parameter) or at the end; a quoted value loses
    // its quotation marks and the backslashes that escape a character inside them.
    static std::string parameterValue(std::string_view value);
    // An extended parameter value (charset'language'percent-encoded bytes) in UTF-8 as its
    // UTF-8 text; nullopt when it is in another charset, badly encoded or empty.
    static std::optional<std::string> decodeUtf8ExtendedValue(std::string_view value);

private:
    std::string m_text;
    std::string m_lower;
};
