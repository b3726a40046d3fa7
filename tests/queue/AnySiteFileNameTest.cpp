/*
 * Checks the file name made from a media address, the server's name, a title and an extension. A
 * table of cases runs through one comparison, and a separate test covers the length limit.
 */
#include "queue/FileNameRule.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// name becomes the test's suffix, so it must be unique in the table and hold just letters, digits
// or underscores.
struct Case {
    const char* name;
    const char* mediaUrl;
    const char* remoteName;
    const char* title;
    const char* extension;
    const char* expected;
};

class AnySiteFileNameTest : public ::testing::TestWithParam<Case> { };

TEST_P(AnySiteFileNameTest, TheServersNameElseTheTitleElseTheAddress)
{
    const Case& c = GetParam();
    EXPECT_EQ(filenamerule::anySiteFileName(c.mediaUrl, c.remoteName, c.title, c.extension), c.expected);
}

// In LastPartWithoutQuery the query itself holds a slash. Cutting at the last slash of the whole
// address would give "b&x=1" instead of "My%20Clip.mkv", so the query must not take part.
INSTANTIATE_TEST_SUITE_P(Names, AnySiteFileNameTest,
    ::testing::Values(Case { "ServerNameWins", "http://c.example/v/1.mp4", "Holiday.mp4", "A Title", ".mp4",
                          "Holiday.mp4" },
        Case { "TitleTakesTheTypesExtension", "http://c.example/v/1", "", "A Day: Sea/Sand?", ".webm",
            "A Day SeaSand.webm" },
        Case { "TitleWithItsExtensionAlready", "http://c.example/v/1", "", "clip.MP4", ".mp4", "clip.MP4" },
        Case { "LastPartWithoutQuery", "http://c.example/v/My%20Clip.mkv?sig=a/b&x=1", "", "", ".mkv",
            "My Clip.mkv" },
        Case { "LastPartKeepsItsOwnExtension", "http://c.example/a/talk.mp3", "", "", ".mp4", "talk.mp3" },
        Case { "LastPartWithoutOneGetsTheTypes", "http://c.example/stream/play", "", "", ".mp4", "play.mp4" },
        Case { "NothingToNameItBy", "http://c.example/", "", "  ", ".mp4", "video.mp4" },
        // What a page or server sends cannot hide the file or reach out of the folder.
        Case { "NoHiddenOrPathName", "http://c.example/x", "", "../../.bashrc", "", "bashrc" },
        Case { "ControlCharactersLeftOut", "http://c.example/x", "", "Line\none\tand\x1b[2J", ".mp4",
            "Lineoneand[2J.mp4" }),
    [](const ::testing::TestParamInfo<Case>& c) { return std::string(c.param.name); });

TEST(AnySiteFileNameLengthTest, ALongTitleIsCutKeepingTheExtension)
{
    const std::string name
        = filenamerule::anySiteFileName("http://c.example/x", "", std::string(300, 'a'), ".webm");
    // 300 letters and the five characters of ".webm" make 305. The title is what gives way, and
    // the extension counts towards MaxLength.
    EXPECT_EQ(name.size(), filenamerule::MaxLength);
    EXPECT_TRUE(name.ends_with(".webm")) << name;
}

} // namespace
