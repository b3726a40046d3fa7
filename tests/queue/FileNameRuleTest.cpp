/*
 * Checks how deriveFileName builds a local file name from the link, the name the server gave and
 * the site. A table of cases feeds one parameterised test. The expected names show the choice of
 * source, cleaning, leading dots, the .flv ending, and limits counted both in characters and in
 * bytes.
 */
#include "queue/FileNameRule.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

// One call and its result; an empty remoteName stands for a server that gave no name.
struct Case {
    const char* what;
    std::string link;
    std::string remoteName;
    // Decides whether .flv is added and whether the limit is 35 or 100 characters.
    SiteId siteId;
    std::string expected;
};

// Test listings say what the case shows rather than dumping its bytes.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.what;
}

class FileNameRuleTest : public ::testing::TestWithParam<Case> { };

TEST_P(FileNameRuleTest, DerivesTheLocalName)
{
    const Case& c = GetParam();
    EXPECT_EQ(filenamerule::deriveFileName(c.link, c.remoteName, c.siteId), c.expected) << c.what;
}

// 46 characters, or 50 with the added .flv, which is past YouTube's limit of 35.
const std::string Fifty(46, 'n');
// With ".mp4" this makes 124 characters, past the general limit of 100.
const std::string Long(120, 'x');

// Repeats one character of three UTF-8 bytes, so that character and byte counts differ: Sun(83) is
// 83 characters but 249 bytes.
std::string Sun(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "\xe6\x97\xa5";
    return text;
}

// A cut keeps the last four characters, so the extension survives: 31 + 4 for YouTube, 96 + 4
// elsewhere. The cut comes before cleaning: "<<" and 100 a's keep "<<" and 94 a's, and then lose
// the "<<". For bytes, 83 three-byte characters and ".mp4" take 253; one more would take 256, over
// 255. With "ab" added the name takes exactly 255 and stays. In the accented YouTube case, the
// four characters before the e's leave room for 27 of them.
INSTANTIATE_TEST_SUITE_P(Cases, FileNameRuleTest,
    ::testing::Values(Case { "the server's name wins for other endings", "http://h/get?id=1",
                          "\"clip one.avi\"; size=3", site::Break, "clip one.avi; size=3" },
        Case {
            "a .flv address names itself", "http://h/v/Movie.FLV", "other.avi", site::PutFile, "Movie.FLV" },
        Case {
            "a .wmv address names itself", "http://h/a/b/talk.wmv", "other.avi", site::PutFile, "talk.wmv" },
        Case { "the address's tail when the server names nothing", "http://h/get_video?id=a&t=b:c", "",
            site::Break, "get_videoid=at=bc" },
        Case { "an address without a slash is taken whole", "get?video", "", site::Break, "getvideo" },
        Case { "an address ending in a slash leaves nothing", "http://h/dir/", "", site::Break,
            "Enter File Name" },
        Case { "YouTube, DailyMotion and ZippyVideos names get .flv", "http://h/get?v=1", "",
            site::DailyMotion, "getv=1.flv" },
        Case { "but not to a name that ends in it", "http://h/v/a.flv", "", site::ZippyVideos, "a.flv" },
        Case { "in any case of letters", "http://h/get?v=1", "Clip.FLV", site::DailyMotion, "Clip.FLV" },
        Case { "a server's leading dots are dropped", "http://h/get", ".bashrc", site::Break, "bashrc" },
        Case { "also dots and blanks mixed", "http://h/get", " . ..profile ", site::Break, "profile" },
        Case { "also dots that cleaning uncovers", "http://h/get", "&.bashrc", site::Break, "bashrc" },
        Case { "also from the address's tail", "http://h/.hidden.flv", "", site::PutFile, "hidden.flv" },
        Case { "blanks around a server's name are trimmed", "http://h/get", "  clip.avi \t", site::Break,
            "clip.avi" },
        Case { "a blank server name falls back to the address", "http://h/get_it", "   ", site::Break,
            "get_it" },
        Case { "a name of dots alone falls back", "http://h/get_it", "..", site::Break, "get_it" },
        Case { "a long name keeps its extension", "http://h/get", std::string(300, 'a') + ".flv", site::Break,
            std::string(96, 'a') + ".flv" },
        Case { "YouTube names are cut to 35: first 31 and the extension", "http://h/" + Fifty, "",
            site::YouTube, std::string(31, 'n') + ".flv" },
        Case { "a YouTube name of 35 stays", "http://h/" + std::string(31, 'n'), "", site::YouTube,
            std::string(31, 'n') + ".flv" },
        Case { "other names are cut to 100: first 96 and the last 4", "http://h/" + Long + ".mp4", "",
            site::Blip, std::string(96, 'x') + ".mp4" },
        Case { "a name of 100 stays", "http://h/" + std::string(96, 'x') + ".mp4", "", site::Blip,
            std::string(96, 'x') + ".mp4" },
        Case { "the name is cleaned after the cut", "http://h/get", "<<" + std::string(100, 'a') + ".mp4",
            site::Blip, std::string(94, 'a') + ".mp4" },
        Case { "characters are counted, not bytes", "http://h/x", "\xc3\xa9t\xc3\xa9-" + std::string(40, 'e'),
            site::YouTube, "\xc3\xa9t\xc3\xa9-" + std::string(27, 'e') + ".flv" },
        Case { "a name in a single-byte code page becomes UTF-8", "http://h/x", "caf\xe9.avi", site::Break,
            "caf\xc3\xa9.avi" },
        // U+65E5, three bytes: 96 of them and ".mp4" would be 292 bytes, past the file system's 255.
        Case { "a name of 100 characters is cut further to fit in 255 bytes", "http://h/x", Sun(120) + ".mp4",
            site::Blip, Sun(83) + ".mp4" },
        Case {
            "a name of 255 bytes stays", "http://h/x", Sun(83) + "ab.mp4", site::Blip, Sun(83) + "ab.mp4" }));

} // namespace
