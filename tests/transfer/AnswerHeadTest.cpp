/*
 * Feeds AnswerHead header lines one at a time and checks which head it keeps as final and how it
 * treats a line over the limit. finalHeadOf plays a whole chain of answers through one AnswerHead,
 * so a later answer has to displace what an earlier one left.
 */
#include "transfer/http/AnswerHead.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Answer {
    long status;
    std::vector<std::string> lines; // without the blank line that ends the head
};

// Feeds the heads as libcurl hands them over; the final head, if any.
std::optional<std::string> finalHeadOf(const std::vector<Answer>& answers)
{
    AnswerHead head;
    for (const Answer& answer : answers) {
        for (const std::string& line : answer.lines)
            EXPECT_EQ(head.take(line + "\r\n"), AnswerHead::Taken::Line) << line;
        EXPECT_EQ(head.take("\r\n"), AnswerHead::Taken::Ended);
        // The status is given only after the blank line has ended the head, and before the next
        // answer's first line.
        head.settle(answer.status);
    }
    return head.final();
}

// Status alone does not settle it: a 302 whose Location is blank is final, while a 301 with an
// address leaves no final head, even with "location" in lower case.
TEST(AnswerHeadTest, TheFinalHeadIsTheLastThatIsNeitherInterimNorARedirection)
{
    struct Case {
        const char* name;
        std::vector<Answer> answers;
        std::optional<std::string> expected;
    } cases[] = {
        { "one answer", { { 200, { "HTTP/1.1 200 OK", "Content-Length: 3" } } },
            "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n" },
        { "after a 100 Continue", { { 100, { "HTTP/1.1 100 Continue" } }, { 200, { "HTTP/1.1 200 OK" } } },
            "HTTP/1.1 200 OK\r\n\r\n" },
        { "after a redirection",
            { { 302, { "HTTP/1.1 302 Found", "Location: /next" } },
                { 200, { "HTTP/1.1 200 OK", "ETag: \"a\"" } } },
            "HTTP/1.1 200 OK\r\nETag: \"a\"\r\n\r\n" },
        { "a 302 without a place to go is the answer", { { 302, { "HTTP/1.1 302 Found", "Location:  " } } },
            "HTTP/1.1 302 Found\r\nLocation:  \r\n\r\n" },
        { "a redirection not yet followed", { { 301, { "HTTP/1.0 301 Moved", "location: http://x/" } } },
            std::nullopt },
        { "a 404 is an answer like any other", { { 404, { "HTTP/1.1 404 Not Found" } } },
            "HTTP/1.1 404 Not Found\r\n\r\n" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(finalHeadOf(c.answers), c.expected) << c.name;
}

TEST(AnswerHeadTest, AHeadPastItsLimitIsRefusedAndNothingOfTheLineIsKept)
{
    AnswerHead head;
    // This line is 17 bytes with its line end and fits in 40; the next is 54 and does not.
    ASSERT_EQ(head.take("HTTP/1.1 200 OK\r\n", 40), AnswerHead::Taken::Line);
    EXPECT_EQ(head.take("Set-Cookie: " + std::string(40, 'c') + "\r\n", 40), AnswerHead::Taken::TooLong);
    EXPECT_EQ(head.current(), "HTTP/1.1 200 OK\r\n");
    // No blank line was taken and nothing settled, so there is no final head yet.
    EXPECT_FALSE(head.final());
}

} // namespace
