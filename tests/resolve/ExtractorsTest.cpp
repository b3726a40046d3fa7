/*
 * Checks how a service's page and its address are turned into the address of the video, with empty
 * text as the sign that none was found. ServicePageTest takes the whole way: the address gives the
 * site, the site gives the extractor from the table, and the extractor reads a sample page.
 * RecipeTest calls an extractor directly on a small made page and pins the exact text, odd results
 * included. The last tests cover the table's gaps and the empty page. Cases share only constant
 * text, so their order does not matter.
 */
#include "resolve/Extractors.h"

#include "resolve/SiteTable.h"
#include "tests/resolve/FixturePage.h"
#include "tests/resolve/ServicePages.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

// --- Each service's sample page resolves through the table of extractors. ---

class ServicePageTest : public ::testing::TestWithParam<ServicePage> { };

TEST_P(ServicePageTest, ResolvesTheVideoAddress)
{
    const ServicePage& c = GetParam();
    // Checked first, because a wrong site would pick another service's extractor and the failure
    // below would point at the wrong place.
    ASSERT_EQ(GetSiteId(c.address), c.site);
    const Extractor extract = extractor::forSite(c.site);
    // A site without an extractor gives null, which must not be called.
    ASSERT_NE(extract, nullptr);
    EXPECT_EQ(extract(fixturePage(c.fixture), c.address), c.expected);
}

// GoogleTest needs names that are unique within the suite and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Fixtures, ServicePageTest, ::testing::ValuesIn(ServicePages),
    [](const auto& testInfo) { return servicePageName(testInfo.param); });

// --- The recipes' edge cases and the texts they give when a piece is missing. ---

struct Recipe {
    // Becomes part of the test's name through recipeName, so it must be unique within its group
    // and hold no spaces or punctuation.
    const char* name;
    // Called without going through extractor::forSite, so a case here says nothing about which
    // site the table gives it to.
    Extractor extract;
    std::string page;
    // Filled in for Bolt and MySpace, whose recipes build on the page's address; the other groups
    // leave it empty.
    std::string address;
    // Empty means that the recipe gives up; otherwise the text must match to the letter, case and
    // leftovers included.
    std::string expected;
};

// Test listings name the case rather than dumping its bytes.
void PrintTo(const Recipe& c, std::ostream* out)
{
    *out << c.name;
}

class RecipeTest : public ::testing::TestWithParam<Recipe> { };

TEST_P(RecipeTest, GivesTheExpectedText)
{
    const Recipe& c = GetParam();
    // Many cases below leave a marker out. The recipe then often does not give up but reads on
    // from the position, counted from 1, that equals the marker's length. Such results are
    // expected texts like any other, so a change that makes a recipe stricter shows up here.
    EXPECT_EQ(c.extract(c.page, c.address), c.expected);
}

const std::string BoltAddress = "http://www.bolt.com/video/12345";
// Built from BoltAddress, which therefore has to be defined above it: strings of one file are
// initialised in the order they are written.
const std::string BoltMarker = "Value=\"[url=" + BoltAddress + "][IMG]";

// Puts the picture's address where the recipe reads it, between the marker and [/IMG].
std::string boltPage(const std::string& picture)
{
    return "<input type=\"text\" " + BoltMarker + picture + "[/IMG][/url]\">";
}

const std::string BlipMarker = "readonly=\"readonly\" type=\"text\" class=\"permalink_input\" value=\"";
// A page with no service's marker that is still not empty, for recipes that need a page but take
// nothing from it.
const std::string AnyPage = "<html><body>video</body></html>";
const std::string MySpaceHost = "http://content.movies.myspace.com/";

std::string recipeName(const ::testing::TestParamInfo<Recipe>& info)
{
    return info.param.name;
}

// The tail carries the id parameter, so that a case can vary its key, its length and what follows
// it.
std::string myspaceAddress(const std::string& tail)
{
    return "http://vids.myspace.com/index.cfm?fuseaction=vids.individual&" + tail;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(GoogleVideo, RecipeTest, ::testing::Values(
    Recipe{"IpodLinkTurnsAmpInAnyCaseAndDecodesNothingElse", GetGoogleVideoLink,
        "<a href=\"http://v.google.com/dl?a=1&AMP;b=%26&Amp;c=3\" class=\"ipoddownloadlink\">", "",
        "http://v.google.com/dl?a=1&b=%26&c=3"},
    Recipe{"FlashLinkDecodesAndKeepsAmp", GetGoogleVideoLink,
        "<embed src=\"/p.swf?videoUrl=http%3A%2F%2Fv.google.com%2Fdl%3Fa%3D1&amp;b=2\">", "",
        "http://v.google.com/dl?a=1&amp;b=2"},
    // The "href=" is searched backwards from the marker; one after it does not count, and the
    // recipe runs on from position 0.
    Recipe{"IpodLinkWithHrefOnlyAfterTheMarker", GetGoogleVideoLink,
        "<a class=\"ipoddownloadlink\" href=\"http://v.google.com/dl\">", "", "ass="},
    // The closing quote is looked for from the value's second character on.
    Recipe{"IpodLinkEmptyHrefRunsOn", GetGoogleVideoLink, "<a href=\"\" class=\"ipoddownloadlink\">", "",
        "\" class="},
    Recipe{"IpodLinkWithoutClosingQuote", GetGoogleVideoLink,
        "<a href=\"http://v.google.com/dl ipoddownloadlink", "", ""},
    Recipe{"FlashLinkWithoutHttp", GetGoogleVideoLink, "var videoUrl = \"/flash?docid=42\";", "", ""},
    Recipe{"FlashLinkWithoutClosingQuote", GetGoogleVideoLink, "videoUrl=http%3A%2F%2Fv.google.com", "", ""},
    Recipe{"NeitherMarker", GetGoogleVideoLink, AnyPage, "", ""}), recipeName);

// The marker is %2C5%7C, seven characters long. Without it, "abcdef%41BCDEFGH" is read from its
// 7th character, the percent sign, and %41 decodes to A, which gives "ABCDEFGH". A quote too close
// behind the marker is passed over, so the value ab"cdefgh keeps it and ends at the next one.
INSTANTIATE_TEST_SUITE_P(YouTube, RecipeTest, ::testing::Values(
    // Cut first, decoded afterwards: an escaped quote does not end the value.
    Recipe{"EscapedQuoteStaysInside", GetYoutubeLink,
        "\"fmt_url_map\": \"5%7Cx%2C5%7Chttp%3A%2F%2Fv1.youtube.com%2Fget%3Ft%3D%22q%22\"", "",
        "http://v1.youtube.com/get?t=\"q\""},
    Recipe{"QuoteRightBehindTheMarkerIsSkipped", GetYoutubeLink, "%2C5%7Cab\"cdefgh\"", "", "ab\"cdefgh"},
    Recipe{"NoMarkerTakesPosition7On", GetYoutubeLink, "abcdef%41BCDEFGH\"rest", "", "ABCDEFGH"},
    Recipe{"NoMarkerNoQuote", GetYoutubeLink, "<html>nothing here</html>", "", ""},
    Recipe{"MarkerWithoutClosingQuote", GetYoutubeLink, "x%2C5%7Chttp%3A%2F%2Fv1.youtube.com", "", ""}), recipeName);

// The picture's address becomes the video's: .../image/a_b/12345_2.jpg is cut at its last
// underscore, "image" turns into "movie" and .flv is added, unless the cut text already ends in it
// in any case. Without an underscore the cut is at the extension. In OtherAddressIsNoMarker, 99999
// is as long as 12345, so the marker looked for has the length of BoltMarker and the dashes end
// just before the picture's address.
INSTANTIATE_TEST_SUITE_P(Bolt, RecipeTest, ::testing::Values(
    Recipe{"DropsFromTheLastUnderscore", GetBoltLink, boltPage("http://images.bolt.com/image/a_b/12345_2.jpg"),
        BoltAddress, "http://images.bolt.com/movie/a_b/12345.flv"},
    Recipe{"WithoutUnderscoreDropsTheExtension", GetBoltLink, boltPage("http://images.bolt.com/image/v/12345.jpg"),
        BoltAddress, "http://images.bolt.com/movie/v/12345.flv"},
    Recipe{"WithNeitherKeepsTheAddressWhole", GetBoltLink, boltPage("http://localhost/image/v/12345"),
        BoltAddress, "http://localhost/movie/v/12345.flv"},
    Recipe{"NoSecondFlv", GetBoltLink, boltPage("http://images.bolt.com/image/v/12345.flv_1.jpg"),
        BoltAddress, "http://images.bolt.com/movie/v/12345.flv"},
    Recipe{"FolderAndFlvInAnyCase", GetBoltLink, boltPage("http://images.bolt.com/IMAGE/v/12345.FLV_1.jpg"),
        BoltAddress, "http://images.bolt.com/movie/v/12345.FLV"},
    // The marker carries the page's own address: another address's marker is no marker, and the
    // recipe runs on from the position equal to the marker's length.
    Recipe{"OtherAddressIsNoMarker", GetBoltLink,
        std::string(BoltMarker.size() - 1, '-') + "http://localhost/image/x_1.jpg[/IMG]",
        "http://www.bolt.com/video/99999", "http://localhost/movie/x.flv"},
    Recipe{"NoMarkerAndTooShort", GetBoltLink, "x[/IMG]", BoltAddress, ""},
    Recipe{"NoClosingTag", GetBoltLink, BoltMarker + "http://images.bolt.com/image/v/1.jpg", BoltAddress, ""}), recipeName);

// The folders come from the id's end. For 1234567890 the last five digits are dropped and 12345 is
// padded to 0012345; then the last four are taken backwards in pairs, 09 and 87. For 12345 nothing
// is left in front, hence seven zeros, then 54 and 32. Three digits cannot fill two pairs, so the
// result is empty. Whatever follows the id is treated as part of it: 1234567890&x=1 ends in "1="
// and "x&".
INSTANTIATE_TEST_SUITE_P(MySpace, RecipeTest, ::testing::Values(
    Recipe{"FiveDigitId", GetMyspaceLink, AnyPage, myspaceAddress("videoid=12345"),
        MySpaceHost + "0000000/54/32/12345.flv"},
    Recipe{"ThreeDigitIdFails", GetMyspaceLink, AnyPage, myspaceAddress("videoid=123"), ""},
    Recipe{"TrailingParametersJoinTheName", GetMyspaceLink, AnyPage, myspaceAddress("videoid=1234567890&x=1"),
        MySpaceHost + "123456789/1=/x&/1234567890&x=1.flv"},
    Recipe{"IdKeyInAnyCase", GetMyspaceLink, AnyPage, myspaceAddress("VideoID=1234567890"),
        MySpaceHost + "0012345/09/87/1234567890.flv"},
    // Without the key the address from its 8th character on stands in for the id.
    Recipe{"NoIdKey", GetMyspaceLink, AnyPage, "http://www.myspace.com/x",
        MySpaceHost + "www.myspace./x//mo/www.myspace.com/x.flv"},
    Recipe{"NoIdKeyShortAddress", GetMyspaceLink, AnyPage, "http://a", ""}), recipeName);

INSTANTIATE_TEST_SUITE_P(Embed, RecipeTest, ::testing::Values(
    Recipe{"AngryAlienValueWithoutHttp", GetAngryAlienLink, "<embed src=\"/0206/bunnies.swf\">", "", ""},
    Recipe{"AngryAlienHttpInAnyCase", GetAngryAlienLink, "<embed src=\"HTTP://WWW.ANGRYALIEN.COM/A.SWF\">", "",
        "HTTP://WWW.ANGRYALIEN.COM/A.SWF"},
    Recipe{"AngryAlienNoMarkerTakesPosition12On", GetAngryAlienLink, "<embed src=http://x/a.swf\" w=\"1\">", "",
        "http://x/a.swf"},
    Recipe{"AngryAlienNoClosingQuote", GetAngryAlienLink, "<embed src=\"http://x/a.swf", "", ""},
    Recipe{"ThatVideoSiteEndsAtApostrophe", GetThatVideoSiteLink, "<embed src='http://x/a.swf\" w='1'>", "",
        "http://x/a.swf\" w="},
    // A double-quoted embed is no marker for this site; the text from position 12 on still holds "http".
    Recipe{"ThatVideoSiteDoubleQuotedEmbed", GetThatVideoSiteLink, "<embed src=\"http://x/a.swf\" w='1'>", "",
        "\"http://x/a.swf\" w="},
    Recipe{"ThatVideoSiteValueWithoutHttp", GetThatVideoSiteLink, "<embed src='/videos/7781.flv'>", "", ""},
    Recipe{"ThatVideoSiteNoClosingApostrophe", GetThatVideoSiteLink, "<embed src='http://x/a.flv", "", ""}), recipeName);

INSTANTIATE_TEST_SUITE_P(IFilm, RecipeTest, ::testing::Values(
    Recipe{"EveryDollarBecomesAmpersand", GetIfilmLink,
        "{*url* : *http://v.ifilm.com/a.flv?x=1$y=2$z=3&w=4*, *p* : *1*}", "",
        "http://v.ifilm.com/a.flv?x=1&y=2&z=3&w=4"},
    Recipe{"NoMarker", GetIfilmLink, "{*url* : *https://v.ifilm.com/a.flv*, *p*}", "", ""},
    Recipe{"NoEndAfterTheMarker", GetIfilmLink, "*, {*url* : *http://v.ifilm.com/a.flv*}", "", ""}), recipeName);

// The result is the path, a slash, the name and .flv. The name's marker has 17 characters, so
// without it the name starts at the X, the 17th. The path's marker has 24: where it stands only
// before the name, reading starts at the page's 24th character, the apostrophe that opens the
// path, so the path is empty and two slashes meet.
INSTANTIATE_TEST_SUITE_P(Break, RecipeTest, ::testing::Values(
    // The path is looked for after the name only; before it, the recipe runs on from position 0.
    Recipe{"PathOnlyBeforeTheName", GetBreakLink, "sGlobalContentFilePath='2007/3';\nsGlobalFileName='clip';", "",
        "http://media1.break.com/dnet/media//clip.flv"},
    Recipe{"NoNameMarkerTakesPosition17On", GetBreakLink,
        "0123456789012345Xname'; sGlobalContentFilePath='2007/3';", "",
        "http://media1.break.com/dnet/media/2007/3/Xname.flv"},
    // Likewise the name's closing apostrophe: an empty name runs on to the next one.
    Recipe{"EmptyNameRunsOn", GetBreakLink, "sGlobalFileName='';x='y';sGlobalContentFilePath='2007/3';", "",
        "http://media1.break.com/dnet/media/2007/3/';x=.flv"},
    Recipe{"NoApostropheAtAll", GetBreakLink, AnyPage, "", ""},
    Recipe{"PathWithoutClosingApostrophe", GetBreakLink, "sGlobalFileName='clip';sGlobalContentFilePath='2007", "",
        ""}), recipeName);

// Nothing is decoded, so &amp; stays as it is. BlipMarker is 63 characters long, and the 62 dashes
// put the address at just that position. In ShortValueRunsOn the quote after abc comes too early
// to count, and the value goes on to the one after x.
INSTANTIATE_TEST_SUITE_P(Blip, RecipeTest, ::testing::Values(
    Recipe{"TakenAsWritten", GetBlipLink, "<input " + BlipMarker + "http://blip.tv/get/a.flv?x=1&amp;y=2\" />", "",
        "http://blip.tv/get/a.flv?x=1&amp;y=2"},
    Recipe{"ShortValueRunsOn", GetBlipLink, "<input " + BlipMarker + "abc\" id=\"x\" />", "", "abc\" id=\"x"},
    Recipe{"NoMarkerTakesPosition63On", GetBlipLink, std::string(62, '-') + "http://blip.tv/get/a.flv\" more", "",
        "http://blip.tv/get/a.flv"},
    Recipe{"NoClosingQuote", GetBlipLink, "<input " + BlipMarker + "http://blip.tv/get/a.flv", "", ""}), recipeName);

// The two skipped characters are normally a space and the opening quote, and XY in their place
// changes nothing. The value is percent-decoded. The overlong one, nine characters and 1100
// letters, gives empty text rather than a shortened address; the cases do not pin the exact limit.
INSTANTIATE_TEST_SUITE_P(DailyMotion, RecipeTest, ::testing::Values(
    Recipe{"TwoCharactersBehindTheMarkerAreSkippedUnread", GetDailyMotionLink,
        "so.addVariable(\"url\",XYhttp%3A%2F%2Fa%2Fb.flv\");", "", "http://a/b.flv"},
    Recipe{"DecodedValueTooLong", GetDailyMotionLink,
        "so.addVariable(\"url\", \"http://a/" + std::string(1100, 'b') + "\");", "", ""},
    Recipe{"NoMarkerTakesPosition20On", GetDailyMotionLink, std::string(19, '-') + "http%3A%2F%2Fa%2Fb.flv\")", "",
        "http://a/b.flv"},
    Recipe{"NoClosingQuote", GetDailyMotionLink, "so.addVariable(\"url\", \"http%3A%2F%2Fa", "", ""}), recipeName);

// The page is searched for .flv first and for .wmv only when there is none. From the extension the
// recipe goes back to the nearest "http" and takes what lies between, quotes and tags included, as
// the first case shows. An "http" after the extension does not help.
INSTANTIATE_TEST_SUITE_P(PutFile, RecipeTest, ::testing::Values(
    Recipe{"FirstFlvWinsEvenInUnrelatedText", GetPutFileLink,
        "<a href=\"http://www.putfile.com/help\">notes.flv</a>\n"
        "so.addVariable(\"flv\", \"http://media.putfile.com/flv/abc123.flv\");", "",
        "http://www.putfile.com/help\">notes.flv"},
    Recipe{"FlvBeforeAnEarlierWmv", GetPutFileLink,
        "\"http://media.putfile.com/a.wmv\" \"http://media.putfile.com/b.flv\"", "", "http://media.putfile.com/b.flv"},
    Recipe{"WmvWhenNoFlv", GetPutFileLink, "\"http://media.putfile.com/a.wmv\"", "", "http://media.putfile.com/a.wmv"},
    Recipe{"ExtensionInAnyCaseAsWritten", GetPutFileLink, "\"HTTP://Media.PutFile.com/A.FLV\"", "",
        "HTTP://Media.PutFile.com/A.FLV"},
    Recipe{"NoHttpBeforeTheExtension", GetPutFileLink, "<p>clip.flv</p> <a href=\"http://x/\">", "", ""},
    Recipe{"NeitherExtension", GetPutFileLink, AnyPage, "", ""}), recipeName);

INSTANTIATE_TEST_SUITE_P(ZippyVideos, RecipeTest, ::testing::Values(
    Recipe{"KeysInAnyOrder", GetZippyVideosLink,
        "var srvURL=http://s.zippyvideos.com/v';\n<embed flashvars='videoId=9&userName=u&storageId=s&x=1'>", "",
        "http://s.zippyvideos.com/v/s/u/9"},
    Recipe{"KeyMissing", GetZippyVideosLink, "flashvars='storageId=s&userName=u&srvURL=http://s'", "", ""},
    Recipe{"KeyWithoutDelimiterAfterIt", GetZippyVideosLink,
        "flashvars='storageId=s&userName=u&srvURL=http://s'&videoId=9", "", ""}), recipeName);
// clang-format on

// --- What every extractor shares. ---

TEST(ExtractorTable, SitesWithoutAnExtractor)
{
    // Ids below, inside and above the range are asked for, and the table must answer null for them
    // rather than read past its ends.
    for (SiteId id : { site::Unsupported, 0, 7, site::Highest + 1 })
        EXPECT_EQ(extractor::forSite(id), nullptr) << id;
}

// An empty page stands for a ParseFile that could not be read, which fails even the
// extractor that builds its link from the address alone.
TEST(ExtractorTable, EmptyPageGivesNothing)
{
    const std::string address = myspaceAddress("videoid=1234567890");
    // With a page that is not empty this address does give a link, so the empty results below come
    // from the page and not from the address.
    ASSERT_NE(GetMyspaceLink(AnyPage, address), "");
    for (SiteId id = 1; id <= site::Highest; ++id) {
        // The range has gaps, such as the 7 tested above, and those are skipped.
        if (const Extractor extract = extractor::forSite(id)) {
            EXPECT_EQ(extract("", address), "") << id;
        }
    }
}

} // namespace
