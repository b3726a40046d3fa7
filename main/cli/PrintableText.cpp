/*
 * Copies the text byte by byte, putting one replacement for each control character.
 */
#include "cli/PrintableText.h"

std::string printableText(std::string_view text, char replacement)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Unsigned, since a signed char would make UTF-8 bytes negative and so below 0x20.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) {
            result += replacement;
        } else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80
            && static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            // The two bytes c2 9b become one replacement; c2 a9 is copied unchanged.
            result += replacement;
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}
