/*
 * Checks the parts of filenamerule that keep names usable on disk: control characters disappear
 * from derived names, and numberedName puts a number before the extension without passing 255
 * bytes or splitting a UTF-8 character.
 */
#include "queue/FileNameRule.h"

#include <QString>
#include <gtest/gtest.h>
#include <string>

namespace {

// Only the control byte itself goes: after an escape, the printable "[2J" stays. The rule holds
// for names from the address too, and a name emptied by it counts as no name.
TEST(FileNameSafety, ControlCharactersFromTheServerAreLeftOut)
{
    struct Case {
        const char* what;
        std::string link;
        std::string remoteName;
        std::string expected;
    } cases[] = {
        { "newline, tab and escape in the server's name", "http://h/get?id=1", "a\nb\tc\x1b[2Jd.mp4",
            "abc[2Jd.mp4" },
        { "every byte below 0x20 and DEL", "http://h/get?id=1", std::string("x\x01\x1f\x7fy.mp4"), "xy.mp4" },
        { "in the address's last part", "http://h/v/cl\x1bip\r.flv", "other.avi", "clip.flv" },
        { "a name of control characters alone falls back to the address", "http://h/v/get", "\n\t", "get" },
        { "bytes of 0x80 and above stay", "http://h/get?id=1", "\xc3\xa9t\xc3\xa9.mp4",
            "\xc3\xa9t\xc3\xa9.mp4" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(filenamerule::deriveFileName(c.link, c.remoteName, site::Break), c.expected);
    }
}

// The number goes before the last dot, unless that dot is the first character; then it goes at the
// end.
TEST(FileNameSafety, ANumberGoesBeforeTheExtension)
{
    struct Case {
        const char* what;
        std::string name;
        int number;
        std::string expected;
    } cases[] = {
        { "with an extension", "clip.flv", 2, "clip (2).flv" },
        { "the last dot counts", "a.b.mp4", 3, "a.b (3).mp4" },
        { "without an extension", "clip", 2, "clip (2)" },
        { "a dot that begins the name is no extension", ".hidden", 2, ".hidden (2)" },
        { "two digits", "clip.flv", 12, "clip (12).flv" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(filenamerule::numberedName(c.name, c.number), c.expected);
    }
}

TEST(FileNameSafety, ANumberedNameStillFitsTheFileSystem)
{
    // 85 characters of three bytes each: 255 bytes with the extension cut off.
    std::string stem;
    for (int i = 0; i < 83; ++i)
        stem += "\xe6\x97\xa5";
    // 83 * 3 + 4 = 253 bytes fit, but " (2)" would make 257. Dropping one three-byte character
    // gives 254.
    const std::string name = stem + ".flv";
    ASSERT_EQ(name.size(), 253u);

    const std::string numbered = filenamerule::numberedName(name, 2);

    EXPECT_LE(numbered.size(), 255u);
    EXPECT_TRUE(numbered.ends_with("\xe6\x97\xa5 (2).flv")) << numbered;
    // QString replaces broken UTF-8, so a half character would not survive the round trip
    // unchanged.
    EXPECT_EQ(QString::fromStdString(numbered).toStdString(), numbered) << "cut inside a character";
}

} // namespace
