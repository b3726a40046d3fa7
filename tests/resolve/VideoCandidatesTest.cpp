/*
 * Checks videocandidates::read, which takes a page's text and the page's own address and gives
 * back an ordered list of video addresses, a title and a count of candidates passed over. The Case
 * table feeds one parameterized test that compares the whole address list, so a missing, extra or
 * reordered address fails it. The plain tests after it look at the other results: where a
 * candidate stood, its line and kind, the title, and the limits kept on very large or odd input.
 */
#include "resolve/VideoCandidates.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using namespace std::string_literals;

namespace {

const std::string Page = "http://site.example/watch/item/page.html?id=4";

// Keeps the order of the candidates, so comparing the result checks their ranking as well as their
// number.
std::vector<std::string> addresses(const PageVideos& videos)
{
    std::vector<std::string> result;
    for (const VideoCandidate& c : videos.candidates)
        result.push_back(c.address);
    return result;
}

// The name becomes part of the test's name, so it has to be unique in the table and made of
// letters and digits only, as GoogleTest demands.
struct Case {
    const char* name;
    std::string html;
    // Full addresses in the form read gives them. In EntitiesDecoded, &amp; turns into "&", &#233;
    // into an e with an acute accent and then into its UTF-8 bytes %C3%A9, the %20 already there
    // is not escaped again, and "#t=5" is cut off.
    std::vector<std::string> expected;
};

class VideoCandidatesTest : public ::testing::TestWithParam<Case> { };

// Order in the page counts only within one rank. KindsInOrder writes the script string and a link
// first, yet expects the video element, then the meta tag, the JSON-LD, the link and last the
// script string; the second link to /v/x.mp4 adds nothing. In JsonLdNestedAndEscaped both
// contentUrl entries likewise come before the embedUrl written ahead of them.
TEST_P(VideoCandidatesTest, FindsTheCandidatesInOrder)
{
    const Case& c = GetParam();
    EXPECT_EQ(addresses(videocandidates::read(c.html, Page)), c.expected);
}

// Adjacent literals join into one string before the page is read. OnlyHttp needs the R"x(
// delimiter because its text holds )" itself, which would end a plain raw string. In
// JsonLdAsTemplatesWriteIt the last block lacks its closing brace, so /x.mp4 is not expected,
// while the three blocks before it still count. The lambda at the end names each test after its
// case.
INSTANTIATE_TEST_SUITE_P(Pages, VideoCandidatesTest,
    ::testing::Values(
        Case { "RelativeToThePage", R"(<video src="v.mp4"></video><video src="../up.webm"></video>)",
            { "http://site.example/watch/item/v.mp4", "http://site.example/watch/up.webm" } },
        Case { "RelativeToBase",
            R"(<head><base href="https://cdn.example/a/"></head><video src="b/v.mp4"></video>)",
            { "https://cdn.example/a/b/v.mp4" } },
        Case { "SchemeRelativeAndRoot",
            R"(<video src="//cdn.example/v.mp4"></video><a href="/f/clip.mkv">x</a>)",
            { "http://cdn.example/v.mp4", "http://site.example/f/clip.mkv" } },
        // The video's own source, then its sources by type: mp4, webm, the rest, unplayable last.
        Case { "SourcesByType",
            R"(<video><source src="a.swf" type="application/x-shockwave-flash"><source src="a.ogv" type="video/ogg">)"
            R"(<source src="a.webm" type="video/webm"><source src="a.mp4" type='video/mp4; codecs="avc1"'></video>)",
            { "http://site.example/watch/item/a.mp4", "http://site.example/watch/item/a.webm",
                "http://site.example/watch/item/a.ogv", "http://site.example/watch/item/a.swf" } },
        Case { "SourcesBySize",
            R"(<video><source src="360.mp4" label="360p"><source src="1080.mp4" label="1080p HD">)"
            R"(<source src="720.mp4" res="720"></video>)",
            { "http://site.example/watch/item/1080.mp4", "http://site.example/watch/item/720.mp4",
                "http://site.example/watch/item/360.mp4" } },
        // Entities are decoded in attributes; a fragment is no part of the address.
        Case { "EntitiesDecoded",
            R"(<meta property="og:video" content="https://v.example/p?a=1&amp;b=caf&#233;&#x26;c=%20#t=5">)",
            { "https://v.example/p?a=1&b=caf%C3%A9&c=%20" } },
        // The meta tags by their rank, whatever their order in the page.
        Case { "MetaByRank",
            R"(<meta name="twitter:player:stream" content="http://v.example/4.mp4">)"
            R"(<meta property="og:video" content="http://v.example/3.mp4">)"
            R"(<meta property="og:video:url" content="http://v.example/2.mp4">)"
            R"(<meta property="og:video:secure_url" content="https://v.example/1.mp4">)",
            { "https://v.example/1.mp4", "http://v.example/2.mp4", "http://v.example/3.mp4",
                "http://v.example/4.mp4" } },
        // Every kind in the page's own order of kinds, the same address once.
        Case { "KindsInOrder",
            R"(<script>var p = {file: "/live/x.m3u8"};</script><a href="/d/x.mp4">d</a>)"
            R"(<script type="application/ld+json">{"@type":"VideoObject","contentUrl":"/j/x.mp4"}</script>)"
            R"(<meta property="og:video" content="/m/x.mp4"><video src="/v/x.mp4"></video><a href="/v/x.mp4">again</a>)",
            { "http://site.example/v/x.mp4", "http://site.example/m/x.mp4", "http://site.example/j/x.mp4",
                "http://site.example/d/x.mp4", "http://site.example/live/x.m3u8" } },
        Case { "JsonLdNestedAndEscaped",
            R"(<script type="application/ld+json">[{"@type":"WebPage","mainEntity":{"@graph":[)"
            R"({"@type":"VideoObject","embedUrl":"https:\/\/e.example\/embed\/9","contentUrl":["\u002Fa.mp4","/b.mp4"]}]}}])"
            R"(</script>)",
            { "http://site.example/a.mp4", "http://site.example/b.mp4", "https://e.example/embed/9" } },
        // JSON-LD as templates write it: inside a CDATA section or a comment, a line break
        // inside a string, a comma before the end.
        Case { "JsonLdAsTemplatesWriteIt",
            "<script type=\"application/ld+json\">//<![CDATA[\n{\"@type\":\"VideoObject\",\"contentUrl\":"
            "\"/c.mp4\"}\n//]]></script>"
            "<script type=\"application/ld+json\"><!--\n{\"@type\":\"VideoObject\",\"contentUrl\":\"/h.mp4\"}"
            "\n--></script>"
            "<script type=\"application/ld+json\">{\"@type\":\"VideoObject\",\"description\":\"one\n\ttwo, "
            "\\\"]\\\" }\",\"contentUrl\":[\"/l.mp4\",],}</script>"
            "<script "
            "type=\"application/ld+json\">{\"@type\":\"VideoObject\",\"contentUrl\":\"/x.mp4\"</script>",
            { "http://site.example/c.mp4", "http://site.example/h.mp4", "http://site.example/l.mp4" } },
        Case { "ScriptStringsOnlyWhole",
            R"(<script>var a = 'https:\/\/s.example\/hls\/master.m3u8?t=1'; var b = "see x.m3u8 here";)"
            "\nvar c = `//s.example/dash/manifest.mpd`; // don't 'take' this.m3u8\n"
            R"(var d = "\u0068ttp://s.example/u.m3u8";</script>)",
            { "https://s.example/hls/master.m3u8?t=1", "http://s.example/dash/manifest.mpd",
                "http://s.example/u.m3u8" } },
        // A script from elsewhere or of another kind is not read; markup inside a string is none.
        Case { "ScriptsNotRead",
            R"(<script src="/p.js">"/a.m3u8"</script><script type="text/template">"/b.m3u8"</script>)"
            R"(<script>var s = "<a href='/c.mp4'>";</script>)",
            {} },
        // Only web addresses are taken.
        Case { "OnlyHttp",
            R"x(<video src="javascript:alert(1)"></video><video src="data:video/mp4;base64,AAAA"></video>)x"
            R"(<a href="file:///etc/passwd.mp4">f</a><a href="ftp://f.example/a.mp4">f</a>)"
            R"(<meta property="og:video" content="   ">)",
            {} },
        Case { "LinksOnlyToMedia",
            R"(<a href="/page.html">p</a><a href="/get?f=a.mp4">q</a><a href="/a.MP3">s</a>)",
            { "http://site.example/a.MP3" } },
        // Broken markup is read as a browser reads it.
        Case { "BrokenMarkup",
            R"(<div><p><video src=v.mp4 controls<source src="w.mp4"></div><a href=x.webm>)",
            { "http://site.example/watch/item/v.mp4", "http://site.example/watch/item/x.webm" } }),
    [](const ::testing::TestParamInfo<Case>& page) { return std::string(page.param.name); });

TEST(VideoCandidatesDetailTest, SaysWhereEachCandidateStands)
{
    const std::string html = "<html>\n<head>\n<meta property=\"og:video:url\" content=\"/m.mp4\">\n</head>\n"
                             "<body>\n<video>\n<source src=\"/s.mp4\" type=\"video/mp4\">\n</video>\n"
                             "<script>\nvar x = 1;\nplay(\"/p.m3u8\");\n</script>\n</body></html>\n";
    const PageVideos videos = videocandidates::read(html, Page);
    // Has to stop the test on failure, since the checks below index the first three candidates.
    ASSERT_EQ(videos.candidates.size(), 3u);
    EXPECT_EQ(videos.candidates[0].where, "<source src> type=video/mp4");
    EXPECT_EQ(videos.candidates[0].line, 7);
    EXPECT_EQ(videos.candidates[0].kind, VideoCandidate::Kind::VideoElement);
    EXPECT_EQ(videos.candidates[1].where, "<meta property=og:video:url>");
    EXPECT_EQ(videos.candidates[1].line, 3);
    EXPECT_EQ(videos.candidates[2].where, "<script> string");
    EXPECT_EQ(videos.candidates[2].line, 11);
}

TEST(VideoCandidatesDetailTest, TheTitleIsTheOpenGraphTitleElseThePagesTitle)
{
    // Blanks and line breaks inside the title shrink to one blank, and those at its ends go.
    EXPECT_EQ(videocandidates::read("<title>  Plain\n  title </title>", Page).title, "Plain title");
    // The og:title wins although the plain title comes first. Titles come back as UTF-8 whatever
    // the page's encoding: the accented e is C3 A9 here, and the single bytes FC and DF of the
    // next page become C3 BC and C3 9F.
    EXPECT_EQ(videocandidates::read(
                  "<title>Plain</title><meta property='og:title' content='Caf&eacute; &amp; Co'>", Page)
                  .title,
        "Caf\xC3\xA9 & Co");
    // A page in a single-byte code page is read in it.
    EXPECT_EQ(videocandidates::read("<meta charset=\"iso-8859-1\"><title>Gr\xFC\xDF</title>", Page).title,
        "Gr\xC3\xBC\xC3\x9F");
    EXPECT_EQ(videocandidates::read("<p>no title</p>", Page).title, "");
}

// A hostile page costs in proportion to its size and yields what a page may hold, never more.
TEST(VideoCandidatesDetailTest, AHostilePageIsReadWithinBounds)
{
    // Each link has an address of its own, so dropping duplicates cannot lower the count.
    std::string manyLinks;
    for (int i = 0; i < 200000; ++i)
        manyLinks += "<a href=\"/v" + std::to_string(i) + ".mp4\">";
    const PageVideos many = videocandidates::read(manyLinks, Page);
    EXPECT_EQ(many.candidates.size(), videocandidates::MaxCandidates);
    // Kept and passed over must add up to the 200000 links, so what the limit cuts off is still
    // counted.
    EXPECT_EQ(many.passedOver, 200000 - videocandidates::MaxCandidates);

    // The brackets balance, so only their depth of 500000 is unusual; a reader that called itself
    // once per level without a limit could run out of stack.
    const std::string deep = std::string(500000, '[') + std::string(500000, ']');
    const std::string nesting = "<script type=\"application/ld+json\">" + deep + "</script>";
    EXPECT_THAT(videocandidates::read(nesting, Page).candidates, IsEmpty());

    std::string divs;
    for (int i = 0; i < 100000; ++i)
        divs += "<div>";
    divs += "<video src=\"/deep.mp4\"></video>";
    // Whatever the parser makes of such depth, it returns, and takes nothing from elsewhere.
    for (const VideoCandidate& c : videocandidates::read(divs, Page).candidates)
        EXPECT_EQ(c.address, "http://site.example/deep.mp4");

    // An internal subset's entities are not expanded in HTML.
    const std::string bomb
        = "<!DOCTYPE html [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
          "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
          "<title>&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;</title><video src=\"/v.mp4?&d;\"></video>";
    const PageVideos bombed = videocandidates::read(bomb, Page);
    // Expanded, a is 10 characters, b 100, c 1000 and d 10000, so ten &d; would make a title of
    // 100000. Left as written they take 30, and the bound of 200 tells the two apart.
    EXPECT_LT(bombed.title.size(), 200u);
    for (const VideoCandidate& c : bombed.candidates)
        EXPECT_LT(c.address.size(), 200u);

    EXPECT_THAT(videocandidates::read("", Page).candidates, IsEmpty());
    // The s suffix keeps the literal's full length. Without it the string would end at the first
    // NUL, and read would be given an empty page.
    EXPECT_THAT(videocandidates::read("\0\0\xff\xfe<video src=a.mp4>"s, Page).candidates.size(), 1u);
    // A NUL inside a page ends nothing.
    EXPECT_EQ(
        videocandidates::read("<video src=a.mp4>\0</video><a href=b.mkv>"s, Page).candidates.size(), 2u);
}

} // namespace
