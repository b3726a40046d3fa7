#include "format/FormatSize.h"

#include <array>
#include <charconv>
#include <clocale>
#include <cmath>

namespace {

constexpr float Kilo = 1024.0f;
constexpr float Mega = 1048576.0f;
constexpr float Giga = 1073741824.0f;
constexpr float Tera = 1099511627776.0f;

// Shortest text of a number with at most `digits` significant digits: no
// grouping, no trailing zeros, no separator for a whole number, exponent form
// only where the digits do not reach. to_chars ignores the C locale, so the
// separator is put in afterwards.
std::string numberText(double value, int digits, std::string_view separator)
{
    if (value == 0.0)
        value = 0.0; // no "-0"
    std::array<char, 64> buffer {};
    const auto result = std::to_chars(
        buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, digits);
    std::string out;
    for (const char* p = buffer.data(); p != result.ptr; ++p) {
        if (*p == '.')
            out += separator;
        else if (*p == 'e')
            out += 'E';
        else
            out += *p;
    }
    return out;
}

std::string floatText(float value, std::string_view separator)
{
    return numberText(value, 7, separator);
}

// One decimal, a half going to the even digit. Multiplying by ten is exact in
// double for any value that came from a float, so the rounding sees the value
// actually held and not a neighbour produced by the multiplication.
double roundToTenths(double value)
{
    return std::nearbyint(value * 10.0) / 10.0;
}

std::string userDecimalSeparator()
{
    const std::lconv* conventions = std::localeconv();
    if (conventions == nullptr || conventions->decimal_point == nullptr
        || *conventions->decimal_point == '\0')
        return ".";
    return conventions->decimal_point;
}

} // namespace

std::string FormatSize(float bytes)
{
    return FormatSize(bytes, userDecimalSeparator());
}

std::string FormatSize(float bytes, std::string_view decimalSeparator)
{
    // NaN compares false with everything; it is still a number with a text.
    if (std::isnan(bytes) || bytes < Kilo)
        return floatText(bytes, decimalSeparator) + " Bytes";
    if (bytes < Mega) {
        const float kilobytes = bytes / Kilo;
        const float rounded = static_cast<float>(roundToTenths(kilobytes));
        return floatText(rounded, decimalSeparator) + " KB";
    }
    if (bytes < Giga)
        return numberText(roundToTenths(static_cast<double>(bytes) / Mega), 15, decimalSeparator) + " MB";
    if (bytes < Tera)
        return numberText(roundToTenths(static_cast<double>(bytes) / Giga), 15, decimalSeparator) + " GB";
    return {};
}
