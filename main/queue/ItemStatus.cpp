#include "queue/ItemStatus.h"

#include "queue/ItemTexts.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace {

constexpr std::string_view Blanks = " \t";

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

// A decimal number with an optional sign, fraction and exponent, blanks around
// it allowed. No "inf", "nan", hexadecimal or thousands separators: the runner
// writes digits only, and a text that merely resembles a number is text.
std::optional<double> readNumber(std::string_view text)
{
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '.'))
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end != text.data() + text.size())
        return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        // Too large or too small for a double: tiny when the exponent is negative.
        const auto exponent = text.find_first_of("eE");
        const bool tiny
            = exponent != std::string_view::npos && exponent + 1 < text.size() && text[exponent + 1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::max();
    } else if (error != std::errc()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

// std::nearbyint in the default rounding mode: a half goes to the even neighbour.
double roundHalfEven(double value)
{
    return std::nearbyint(value);
}

} // namespace

ItemStatus::ItemStatus(std::string_view text)
{
    if (const std::optional<double> number = readNumber(text)) {
        m_kind = Kind::Number;
        m_number = *number;
    } else if (text.starts_with(itemtexts::PreparingPrefix)) {
        m_kind = Kind::PageFetch;
    } else if (text.ends_with(itemtexts::SoFarSuffix)) {
        m_kind = Kind::BytesSoFar;
    } else if (text.starts_with(itemtexts::RetryingPrefix) && text.ends_with(')')) {
        m_kind = Kind::Retrying;
    } else if (text == itemtexts::Complete) {
        m_kind = Kind::Complete;
    } else if (text == itemtexts::Error) {
        m_kind = Kind::Error;
    } else if (text == itemtexts::Cancelled) {
        m_kind = Kind::Cancelled;
    }
}

int ItemStatus::percent() const
{
    return static_cast<int>(roundHalfEven(std::clamp(m_number, 0.0, 100.0)));
}

std::int64_t ItemStatus::count() const
{
    // 2^63 is the first double beyond the range; every double below it converts.
    constexpr double beyondRange = 0x1p63;
    const double rounded = roundHalfEven(m_number);
    if (rounded >= beyondRange)
        return std::numeric_limits<std::int64_t>::max();
    if (rounded < -beyondRange)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(rounded);
}
