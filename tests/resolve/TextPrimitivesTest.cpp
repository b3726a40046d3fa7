/*
 * Pins down the text helpers that an extractor's recipe is built from, where positions count from
 * 1 and 0 means not found. Tables take find, findLast and replaceAll through letter case, limits
 * and empty patterns; plain checks cover cut, left, right, reverse and contains. A start or length
 * past the end gives 0, an empty text or a shortened one, while a start below 1 or a negative
 * length throws TextError.
 */
#include "resolve/TextPrimitives.h"

#include <gtest/gtest.h>
#include <string>

using namespace text;

namespace {

// The search starts at byte from, but expected counts from the beginning of the text: "bc" in
// "abcabc" from 3 gives 5, not 3.
struct FindCase {
    const char* text;
    const char* pattern;
    Pos from;
    Case cs;
    Pos expected;
};

// An empty pattern is found at the start position itself while that lies within the text: in "abc"
// 2 gives 2 and 4 gives 0, and in an empty text even 1 gives 0.
const FindCase findCases[] = {
    { "abcabc", "bc", 1, Case::Insensitive, 2 },
    { "abcabc", "bc", 3, Case::Insensitive, 5 },
    { "abcabc", "bc", 6, Case::Insensitive, 0 },
    { "abcabc", "bc", 7, Case::Insensitive, 0 }, // start past the end
    { "abcabc", "bc", 1000, Case::Insensitive, 0 },
    { "abc", "abcd", 1, Case::Insensitive, 0 },
    { "Flash VARS=", "vars=", 1, Case::Insensitive, 7 },
    { "Flash VARS=", "vars=", 1, Case::Sensitive, 0 },
    { "Flash VARS=vars=", "vars=", 1, Case::Sensitive, 12 },
    { "\xC4\xE4", "\xE4", 1, Case::Insensitive, 2 }, // bytes above 0x7F never fold
    { "\xC4", "\xE4", 1, Case::Insensitive, 0 },
    { "[\\]", "{|}", 1, Case::Insensitive, 0 }, // only letters fold, not their neighbours
    { "abc", "", 2, Case::Insensitive, 2 },
    { "abc", "", 4, Case::Insensitive, 0 },
    { "", "", 1, Case::Insensitive, 0 },
    { "", "a", 1, Case::Insensitive, 0 },
};

TEST(TextPrimitives, findTable)
{
    for (const FindCase& c : findCases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.pattern + " from " + std::to_string(c.from));
        EXPECT_EQ(find(c.text, c.pattern, c.from, c.cs), c.expected);
    }
}

// upTo is the last byte an occurrence may cover, and -1 means no limit. In "xABx" the pair fills
// bytes 2 and 3, so a limit of 2 gives 0 and a limit of 3 gives 2.
struct FindLastCase {
    const char* text;
    const char* pattern;
    Pos upTo;
    Pos expected;
};

const FindLastCase findLastCases[] = {
    { "a/b/c", "/", -1, 4 },
    { "a/b/c", "/", 4, 4 },
    { "a/b/c", "/", 3, 2 },
    { "a/b/c", "/", 1, 0 },
    { "a/b/c", "/", 99, 4 }, // beyond the length: the whole text
    { "xABx", "ab", 2, 0 }, // the occurrence must lie wholly within the limit
    { "xABx", "ab", 3, 2 },
    { "abab", "AB", -1, 3 },
    { "aaaa", "aa", -1, 3 },
    { "abc", "x", -1, 0 },
    { "", "x", -1, 0 },
};

TEST(TextPrimitives, findLastTable)
{
    for (const FindLastCase& c : findLastCases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.pattern + " upTo " + std::to_string(c.upTo));
        EXPECT_EQ(findLast(c.text, c.pattern, c.upTo), c.expected);
    }
}

// Letters fold unless the caller says otherwise, so "AB" at 3 counts as "ab" by default; with
// Case::Sensitive the pair at 1 is the last one.
TEST(TextPrimitives, findLastCaseSensitive)
{
    EXPECT_EQ(findLast("abAB", "ab", -1, Case::Sensitive), 1);
    EXPECT_EQ(findLast("abAB", "ab", -1), 3);
}

TEST(TextPrimitives, cutLeftRight)
{
    EXPECT_EQ(cut("abcdef", 3), "cdef");
    EXPECT_EQ(cut("abcdef", 6), "f");
    EXPECT_EQ(cut("abcdef", 7), "");
    // The third argument is a length, not an end position: 2 bytes from position 3 are "cd".
    EXPECT_EQ(cut("abcdef", 3, 2), "cd");
    EXPECT_EQ(cut("abcdef", 3, 0), "");
    EXPECT_EQ(cut("abcdef", 5, 100), "ef");
    EXPECT_EQ(cut("abcdef", 9, 2), "");
    EXPECT_EQ(left("abcdef", 2), "ab");
    EXPECT_EQ(left("abcdef", 0), "");
    EXPECT_EQ(left("abcdef", 10), "abcdef");
    EXPECT_EQ(right("abcdef", 2), "ef");
    EXPECT_EQ(right("abcdef", 0), "");
    EXPECT_EQ(right("abcdef", 10), "abcdef");
}

TEST(TextPrimitives, bytesPassThroughUnchanged)
{
    // The length of 5 keeps the NUL, which would otherwise end the text after "a". The literal is
    // split because "\xFFc" would be read as one longer hex escape.
    const std::string page("a\0b\xFF"
                           "c",
        5);
    EXPECT_EQ(cut(page, 2, 3), std::string("\0b\xFF", 3));
    EXPECT_EQ(find(page, "c", 1), 5);
    EXPECT_EQ(reverse(page),
        std::string("c\xFF"
                    "b\0a",
            5));
}

TEST(TextPrimitives, errorsAreTextErrors)
{
    EXPECT_THROW(find("abc", "a", 0), TextError);
    EXPECT_THROW(find("abc", "a", -5), TextError);
    // -1 stands for the whole text in findLast, so 0 and -2 are its nearest neighbours that must
    // throw.
    EXPECT_THROW(findLast("abc", "a", 0), TextError);
    EXPECT_THROW(findLast("abc", "a", -2), TextError);
    EXPECT_THROW(cut("abc", 0), TextError);
    EXPECT_THROW(cut("abc", 0, 1), TextError);
    EXPECT_THROW(cut("abc", 1, -1), TextError);
    // The negative length is refused even where the start lies past the end, which by itself would
    // give an empty text.
    EXPECT_THROW(cut("abc", 9, -1), TextError);
    EXPECT_THROW(left("abc", -1), TextError);
    EXPECT_THROW(right("abc", -1), TextError);
}

TEST(TextPrimitives, notFoundFlowsOnAsZero)
{
    // An extractor's recipe that misses its marker goes on with position 0;
    // the next step then fails as an error, not as undefined behaviour.
    const std::string page = "no marker here";
    const Pos at = find(page, "file=", 1);
    ASSERT_EQ(at, 0);
    EXPECT_THROW(cut(page, at), TextError);
    // Adding the marker's length turns the miss into a valid start: 0 + 5 is byte 5, so the cut
    // returns the rest of the page and nothing throws.
    EXPECT_EQ(cut(page, at + 5), "arker here");
}

struct ReplaceCase {
    const char* text;
    const char* oldText;
    const char* newText;
    Case cs;
    const char* expected;
};

// An empty oldText changes nothing. In the last case the six characters of the escape match in
// spite of the capital U and become "&", which joins the "amp;" behind it.
const ReplaceCase replaceCases[] = {
    { "a%2Fb%2fc", "%2f", "/", Case::Insensitive, "a/b/c" },
    { "a%2Fb%2fc", "%2f", "/", Case::Sensitive, "a%2Fb/c" },
    { "aaaa", "aa", "b", Case::Insensitive, "bb" }, // no overlap
    { "aaa", "aa", "b", Case::Insensitive, "ba" }, // left to right
    { "abab", "ab", "abab", Case::Insensitive, "abababab" }, // replacements are not searched again
    { "abc", "", "x", Case::Insensitive, "abc" },
    { "abc", "b", "", Case::Insensitive, "ac" },
    { "", "a", "b", Case::Insensitive, "" },
    { "\\u0026amp;", "\\U0026", "&", Case::Insensitive, "&amp;" },
};

TEST(TextPrimitives, replaceAllTable)
{
    for (const ReplaceCase& c : replaceCases) {
        SCOPED_TRACE(std::string(c.text) + " : " + c.oldText + " -> " + c.newText);
        EXPECT_EQ(replaceAll(c.text, c.oldText, c.newText, c.cs), c.expected);
    }
}

TEST(TextPrimitives, reverseAndContains)
{
    EXPECT_EQ(reverse(""), "");
    EXPECT_EQ(reverse("abc"), "cba");
    EXPECT_TRUE(contains("http://WWW.Example.COM/x", "example.com"));
    EXPECT_FALSE(contains("http://example.org", "example.com"));
    EXPECT_TRUE(contains("abc", ""));
    // An empty pattern needs a text with at least one byte, just as find gives 0 for two empty
    // texts.
    EXPECT_FALSE(contains("", ""));
}

} // namespace
