/*
 * Feeds raw response heads to the range reader and checks two things it tells of an answer: which
 * bytes of the file it carries, and whether its body is encoded. Both tests walk a table of header
 * lines, and headWith puts the same 206 status line before each entry, so the result turns on the
 * header fields alone.
 */
#include "transfer/ranges/RangeAnswer.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Each line passed in must bring its own CRLF, since the CRLF added here is the blank line that
// ends the head. An empty string gives a head without fields.
RawHeaders headWith(const std::string& lines)
{
    return RawHeaders("HTTP/1.1 206 Partial Content\r\n" + lines + "\r\n");
}

TEST(RangeAnswer, AContentRangeIsReadAsItsGrammarSays)
{
    struct Case {
        std::string lines;
        bool read;
        // The last byte is included: 0-9/10 is ten bytes, so 0-10/10 is refused. A refused row
        // leaves these defaults uncompared, and -1 is the total expected when the answer gives "*"
        // for it.
        std::int64_t first = 0;
        std::int64_t last = 0;
        std::int64_t total = -1;
    } cases[] = {
        { "Content-Range: bytes 0-9/10\r\n", true, 0, 9, 10 },
        { "Content-Range: bytes 40000-99999/100000\r\n", true, 40000, 99999, 100000 },
        // The unit is a token, compared without regard to case; so is the field's name.
        { "Content-Range: Bytes 0-9/10\r\n", true, 0, 9, 10 },
        { "content-range: BYTES 5-5/6\r\n", true, 5, 5, 6 },
        // A length not known yet.
        { "Content-Range: bytes 5-9/*\r\n", true, 5, 9, -1 },
        { "Content-Range:   bytes 0-9/10  \r\n", true, 0, 9, 10 },
        // Beyond 4 GiB.
        { "Content-Range: bytes 4294967296-4294967305/8589934592\r\n", true, 4294967296, 4294967305,
            8589934592 },
        // What a 416 says, which carries no bytes.
        { "Content-Range: bytes */10\r\n", false },
        { "Content-Range: bytes 9-5/10\r\n", false },
        { "Content-Range: bytes 0-10/10\r\n", false },
        { "Content-Range: bytes 0-0/0\r\n", false },
        { "Content-Range: items 0-9/10\r\n", false },
        { "Content-Range: bytes=0-9/10\r\n", false },
        { "Content-Range: bytes 0-9\r\n", false },
        { "Content-Range: bytes 0 - 9/10\r\n", false },
        { "Content-Range: bytes -5-9/10\r\n", false },
        { "Content-Range: bytes +0-9/10\r\n", false },
        { "Content-Range: bytes 0-9/1/0\r\n", false },
        { "Content-Range: bytes 0-99999999999999999999/*\r\n", false },
        { "Content-Range: bytes 0-9/10\r\nContent-Range: bytes 0-9/10\r\n", false },
        { "Content-Length: 10\r\n", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        const auto range = rangeanswer::contentRange(headWith(c.lines));
        // A mismatch ends the whole test here, so rows after it do not run; the trace names the
        // row.
        ASSERT_EQ(range.has_value(), c.read);
        if (!range)
            continue;
        EXPECT_EQ(range->first, c.first);
        EXPECT_EQ(range->last, c.last);
        EXPECT_EQ(range->total, c.total);
    }
}

TEST(RangeAnswer, OnlyABodyAsStoredIsNotEncoded)
{
    // The last row shows that a first field saying identity does not settle it: a second field
    // naming br makes the body encoded.
    struct Case {
        std::string lines;
        bool encoded;
    } cases[] = {
        { "", false },
        { "Content-Encoding: identity\r\n", false },
        { "Content-Encoding: Identity\r\n", false },
        { "Content-Encoding: IDENTITY\r\n", false },
        { "Content-Encoding: gzip\r\n", true },
        { "Content-Encoding: identity\r\nContent-Encoding: br\r\n", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        EXPECT_EQ(rangeanswer::isEncoded(headWith(c.lines)), c.encoded);
    }
}

} // namespace
