/*
 * Checks UnescapeUrl's percent decoding with a table, and the limit on its result. A "%" without
 * two hex digits behind it stays as it is, and "+" does not become a blank. A result of 1023 bytes
 * comes back whole; a longer one gives an empty string, not a shortened one.
 */
#include "resolve/UnescapeUrl.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct UnescapeCase {
    std::string input;
    std::string expected;
};

const UnescapeCase unescapeCases[] = {
    { "", "" }, { "%41", "A" }, { "a%2fb%2Fc", "a/b/c" },
    { "http%3A%2F%2Fv.example.com%2Fget%3Fid%3D1%26t%3D2", "http://v.example.com/get?id=1&t=2" },
    { "x?q=%41#%42", "x?q=A#B" }, // after "?" and "#" too
    { "a+b", "a+b" }, { "100%", "100%" }, { "%4", "%4" }, { "%zz%41", "%zzA" }, { "%%41", "%A" },
    { "%2541", "%41" }, // decoded once, not again
    { "%C3%A9", "\xC3\xA9" }, { "%00a", std::string("\0a", 2) },
    { std::string("ab\0%41", 5), "ab" }, // the decoder reads up to the first NUL
};

TEST(UnescapeUrl, table)
{
    for (const UnescapeCase& c : unescapeCases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(UnescapeUrl(c.input), c.expected);
    }
}

TEST(UnescapeUrl, resultMustLeaveRoomForItsNul)
{
    EXPECT_EQ(UnescapeUrl(std::string(1023, 'a')), std::string(1023, 'a'));
    EXPECT_EQ(UnescapeUrl(std::string(1024, 'a')), "");
    EXPECT_EQ(UnescapeUrl(std::string(5000, 'a')), "");
}

TEST(UnescapeUrl, onlyTheDecodedLengthCounts)
{
    // The input has 3 * 1023 = 3069 bytes but decodes to 1023, so it fits; one more escape makes
    // 1024 and empties the result.
    std::string escaped;
    for (int i = 0; i < 1023; ++i)
        escaped += "%61";
    EXPECT_EQ(UnescapeUrl(escaped), std::string(1023, 'a'));
    EXPECT_EQ(UnescapeUrl(escaped + "%61"), "");
}

} // namespace
