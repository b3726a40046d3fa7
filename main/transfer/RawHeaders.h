#pragma once

// The raw header block of an answer as the information request reads it:
// the text of the whole header buffer, searched without regard to case.

#include <optional>
#include <string>
#include <string_view>

class RawHeaders {
public:
    explicit RawHeaders(std::string buffer);

    // The text right behind the first occurrence of searched up to, not
    // including, the next CR LF; nullopt when searched does not occur.
    std::optional<std::string> valueAfter(std::string_view searched) const;
    bool contains(std::string_view searched) const;

    // A decimal number as a 32-bit float (blanks around it allowed); nullopt when it is none.
    static std::optional<float> toSingle(std::string_view text);

private:
    std::string m_text;
    std::string m_lower;
};
