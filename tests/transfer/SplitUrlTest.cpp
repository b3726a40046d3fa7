/*
 * Checks two text helpers on literal inputs: one splits a URL in place into host and path, the
 * other cuts a string at its first NUL.
 */
#include "transfer/text/SplitUrl.h"

#include "transfer/text/CutAtNul.h"

#include <gtest/gtest.h>

namespace {

TEST(SplitUrl, SeparatesHostAndPath)
{
    struct Case {
        std::string url;
        // What path holds before the call; a URL with no slash after its host leaves it alone, so
        // "kept" stays.
        std::string pathBefore;
        std::string host;
        std::string path;
    } cases[] = {
        { "http://example.com/videos/a.flv?x=1", "", "example.com", "/videos/a.flv?x=1" },
        { "HTTP://Example.com/A", "", "Example.com", "/A" },
        { "https://example.com/v.mp4", "", "example.com", "/v.mp4" },
        { "HtTpS://example.com/v.mp4", "", "example.com", "/v.mp4" },
        { "http://example.com:8080/v", "", "example.com:8080", "/v" },
        { "http://example.com", "", "example.com", "" },
        { "http://example.com", "kept", "example.com", "kept" },
        { "example.com/v", "", "example.com", "/v" },
        { "ftp://example.com/v", "", "ftp:", "//example.com/v" },
        { "http:/example.com/v", "", "http:", "/example.com/v" },
        { "", "", "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        std::string host = c.url;
        std::string path = c.pathBefore;
        SplitUrl(host, path);
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(path, c.path);
    }
}

TEST(CutAtNul, KeepsWhatPrecedesTheFirstNul)
{
    using namespace std::string_literals;
    // The s suffix keeps the bytes after the NUL; a plain literal would end there before the call.
    EXPECT_EQ(CutAtNul("200\0  \0x"s), "200");
    EXPECT_EQ(CutAtNul("\0abc"s), "");
    EXPECT_EQ(CutAtNul("no nul"), "no nul");
    EXPECT_EQ(CutAtNul(""), "");
}

} // namespace
