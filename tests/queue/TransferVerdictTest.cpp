/*
 * Checks the verdict on a finished transfer: failure() gets the answer's figures and the size text
 * and returns a reason, or an empty string when the answer is the video. The table runs it through
 * one parameterised test. Two plain tests then cover the size text alone, both how it is judged
 * and how it is made.
 */
#include "queue/TransferVerdict.h"

#include "format/FormatSize.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using transferverdict::Answer;

struct VerdictCase {
    const char* name;
    Answer answer;
    const char* sizeText;
    const char* failure; // a part of the reason; empty when the answer is the video
};

void PrintTo(const VerdictCase& c, std::ostream* os)
{
    *os << c.name;
}

// The figures are the status, the HEAD's length, the GET's length, whether the body's end was
// confirmed, and the bytes received; -1 means no length was given. An unconfirmed end still passes
// when the bytes reach the announced length: 1000 of 1000 does, 999 does not. 100000 bytes read as
// 97.7 KB because 100000 / 1024 is 97.66.
const VerdictCase verdictCases[] = {
    { "whole, with matching lengths", { 200, 1000, 1000, true, 1000 }, "1000 Bytes", "" },
    { "whole, the HEAD without a length", { 200, -1, 1000, true, 1000 }, "0", "" },
    { "chunked after a HEAD with a length", { 200, 1000, -1, true, 1000 }, "1000 Bytes", "" },
    { "ended by the close, as long as announced", { 200, 1000, -1, false, 1000 }, "1000 Bytes", "" },
    { "ended by the close, shorter than announced", { 200, 1000, -1, false, 999 }, "1000 Bytes",
        "announced 1000 bytes and sent 999" },
    { "the GET's length is not the HEAD's", { 200, 100000, 1000, true, 1000 }, "97.7 KB",
        "announced the video as 100000 bytes, but its answer as 1000 bytes" },
    { "the GET's length beyond the HEAD's", { 200, 1, 41943040, true, 41943040 }, "1 Bytes",
        "but its answer as 41943040 bytes" },
    { "an error page", { 404, 1000, 20, true, 20 }, "1000 Bytes", "with status 404" },
    { "no content", { 204, -1, -1, true, 0 }, "0", "with status 204" },
    { "a redirect left unfollowed", { 302, -1, 0, true, 0 }, "0", "with status 302" },
    { "no answer at all", { 0, -1, -1, false, 0 }, "0", "with status 0" },
    { "a partial answer is still a 2xx body", { 206, 1000, 1000, true, 1000 }, "1000 Bytes", "" },
    { "the file not confirmed", { 200, -1, -1, false, 5 }, "-1 Bytes", "did not confirm" },
    { "a size text that is no number", { 200, -1, -1, true, 5 }, "????", "did not confirm" },
};

class Verdicts : public ::testing::TestWithParam<VerdictCase> { };

TEST_P(Verdicts, sayWhyAnAnswerIsNotTheVideo)
{
    const VerdictCase& c = GetParam();
    const std::string failure = transferverdict::failure(c.answer, c.sizeText);
    // find("") matches at position 0 of every string, so an expected success needs its own exact
    // comparison.
    if (std::string(c.failure).empty())
        EXPECT_EQ(failure, "");
    else
        EXPECT_NE(failure.find(c.failure), std::string::npos) << failure;
}

INSTANTIATE_TEST_SUITE_P(Answers, Verdicts, ::testing::ValuesIn(verdictCases),
    [](const ::testing::TestParamInfo<VerdictCase>& testInfo) {
        // Test names may hold only letters, digits and underscores, so the spaces and apostrophes
        // are replaced.
        std::string name = testInfo.param.name;
        for (char& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(TransferVerdict, sizeTextsReadAsTheRunReadsThem)
{
    // The leading whole number decides: "-1.5 KB" reads as -1 and fails, while "-2 Bytes" does
    // not. Text with no leading number fails too.
    for (const char* failed : { "-1 Bytes", "-1", " -1", "????", "", "x1", "-1.5 KB" })
        EXPECT_TRUE(transferverdict::sizeTextMeansFailure(failed)) << failed;
    for (const char* fine : { "0", "1 Bytes", "97.7 KB", "-2 Bytes", "12 MB", "1,5 KB", "5." })
        EXPECT_FALSE(transferverdict::sizeTextMeansFailure(fine)) << fine;
}

TEST(TransferVerdict, theSizeTextOfAConfirmedFileWithoutASizeIsZero)
{
    EXPECT_EQ(transferverdict::sizeText(-1, true), "0");
    EXPECT_EQ(transferverdict::sizeText(-1, false), FormatSize(-1));
    EXPECT_EQ(transferverdict::sizeText(2048, true), FormatSize(2048));
}

} // namespace
