/*
 * Runs CleanFileName over a table of typed names and expected results, comparing the texts
 * exactly.
 */
#include "queue/CleanFileName.h"

#include <gtest/gtest.h>

namespace {

struct CleanCase {
    const char* typed;
    const char* expected;
};

const CleanCase cleanCases[] = {
    { "my:video?.flv", "myvideo.flv" },
    { "Q&A \"part 1\".flv", "QA part 1.flv" },
    { "a\\b/c:d*e?f\"g<h>i|j&k", "abcdefghijk" },
    { "  spaced name.flv ", "  spaced name.flv " }, // blanks and case stay
    { "Name-(1)_[x]%.FLV", "Name-(1)_[x]%.FLV" },
    { "\xC3\xA9t\xC3\xA9.flv", "\xC3\xA9t\xC3\xA9.flv" },
    { "\\/:*?\"<>|&", "Enter File Name" },
    { "", "Enter File Name" },
    { "Enter File Name", "Enter File Name" },
    { " ", " " },
};

TEST(CleanFileName, table)
{
    for (const CleanCase& c : cleanCases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(CleanFileName(c.typed), c.expected);
    }
}

} // namespace
