#include "transfer/http/WebAddress.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace std::string_literals;

TEST(WebAddress, AnAddressForARequestIsAnHttpOrHttpsAddressSentAsItMayStand)
{
    struct Case {
        std::string url;
        std::string expected;
    } cases[] = {
        { "http://h.example/v.mp4", "http://h.example/v.mp4" },
        { "HTTPS://h.example/v.mp4", "https://h.example/v.mp4" },
        // Copied with its line end and indented: dropped, as a browser does.
        { "  \thttp://h.example/v.mp4\r\n", "http://h.example/v.mp4" },
        // A space is %20 in the query too, never a "+".
        { "http://h.example/My Clip.mp4?t=a b", "http://h.example/My%20Clip.mp4?t=a%20b" },
        { "http://h.example/caf\xc3\xa9", "http://h.example/caf%c3%a9" },
        { "http://h.example/already%20coded", "http://h.example/already%20coded" },
        // Not opened: another scheme, none at all (libcurl would guess one), a NUL that
        // would end the address early, a control character inside.
        { "ftp://h.example/v.mp4", "" },
        { "file:///etc/passwd", "" },
        { "h.example/v.mp4", "" },
        { "http://h.example/v\0.mp4"s, "" },
        { "http://h.example/a\x01"
          "b",
            "" },
        { "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(webaddress::forRequest(c.url), c.expected);
    }
}

TEST(WebAddress, AHostIsNamedExactlyWithItsPort)
{
    struct Case {
        std::string url;
        std::string host;
        bool named;
    } cases[] = {
        { "http://h.example/x", "h.example", true },
        { "http://H.Example/x", "h.example", true },
        { "http://h.example:8080/x", "h.example:8080", true },
        { "http://h.example:8080/x", "h.example", false },
        { "http://user@h.example/x", "user@h.example", false },
        { "http://ftp:/x", "ftp:", false },
        { "http://h.example/x", "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url + " / " + c.host);
        EXPECT_EQ(webaddress::namesHost(c.url, c.host), c.named);
    }
}

TEST(WebAddress, ThePathOfAnAddressIsWhatStandsBetweenItsHostAndItsQuery)
{
    struct Case {
        std::string url;
        std::string path;
    } cases[] = {
        { "https://h.example/v/clip.mp4?sig=a/b.mkv&x=1", "/v/clip.mp4" },
        { "https://h.example/v/clip.mp4#t=10", "/v/clip.mp4" },
        // A "/" in the query is no part of the path.
        { "http://h.example?next=/a/b.mp4", "/" },
        { "http://h.example", "/" },
        { "http://h.example:81/My%20Clip.mkv", "/My%20Clip.mkv" },
        { "http://h.example/My Clip.mkv", "/My%20Clip.mkv" },
        { "http://user:pw@h.example/p.webm", "/p.webm" },
        // Any scheme: a file name can come from any address.
        { "rtmp://h.example/live/s.flv", "/live/s.flv" },
        // Without a scheme the text is a path already.
        { "v/clip.mp4?x=1", "v/clip.mp4" },
        { "clip.mp4", "clip.mp4" },
        { "http://h.example/a\x01"
          "b",
            "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(webaddress::pathOf(c.url), c.path);
    }
}

TEST(WebAddress, ARedirectionLeadsWhereItsLocationReadFromTheAnswersAddressSays)
{
    struct Case {
        std::string location;
        std::string expected;
    } cases[] = {
        { "http://other.example:8080/v.mp4", "http://other.example:8080/v.mp4" },
        { "/cdn/v.mp4?s=1", "https://h.example/cdn/v.mp4?s=1" },
        { "w.mp4", "https://h.example/a/w.mp4" },
        { "../w.mp4", "https://h.example/w.mp4" },
        { "//cdn.example/v.mp4", "https://cdn.example/v.mp4" },
        { "?page=2", "https://h.example/a/b.html?page=2" },
        { "/a file.mp4", "https://h.example/a%20file.mp4" },
        // libcurl follows no other scheme.
        { "ftp://h.example/v.mp4", "" },
        { "file:///etc/passwd", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(webaddress::followed("https://h.example/a/b.html?q=1", c.location), c.expected)
            << c.location;
}

} // namespace
