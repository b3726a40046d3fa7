/*
 * Checks the agent's rules by plain function calls, without processes, mailboxes or a display. It
 * covers how a command line is read, which texts count as holding a site address, which Qt
 * platform is chosen and when an unreadable clipboard is reported. Argument and platform rules are
 * tables of inputs and expected results, walked by a loop whose trace names the failing row. The
 * match texts are held against the main program's own site table and lookup, so a change to one
 * side alone makes a test fail.
 */
#include "clip/ClipArgument.h"
#include "clip/ClipPlatform.h"
#include "clip/MatchTexts.h"
#include "resolve/SiteTable.h"

#include <gtest/gtest.h>
#include <string>

using clip::ClipArgument;

namespace {

struct ArgumentCase {
    QStringList arguments;
    ClipArgument::Kind kind;
    // 0 for Invalid and Exit, but 0 is a valid handle too, so kind alone tells them apart.
    qint32 handle;
};

TEST(ClipArgument, exitExactlyOrAHandleWithin32Bits)
{
    // 2147483647 is the largest qint32 and still a handle; one more is Invalid, not wrapped to a
    // negative number. Exit has to match in case and without a trailing space.
    const ArgumentCase cases[] = {
        { {}, ClipArgument::Kind::Invalid, 0 },
        { { QString() }, ClipArgument::Kind::Invalid, 0 },
        { { QStringLiteral("Exit") }, ClipArgument::Kind::Exit, 0 },
        { { QStringLiteral("exit") }, ClipArgument::Kind::Invalid, 0 },
        { { QStringLiteral("EXIT") }, ClipArgument::Kind::Invalid, 0 },
        { { QStringLiteral("Exit ") }, ClipArgument::Kind::Invalid, 0 },
        { { QStringLiteral("word") }, ClipArgument::Kind::Invalid, 0 },
        { { QStringLiteral("123456") }, ClipArgument::Kind::Handle, 123456 },
        { { QStringLiteral("0") }, ClipArgument::Kind::Handle, 0 },
        { { QStringLiteral("2147483647") }, ClipArgument::Kind::Handle, 2147483647 },
        { { QStringLiteral("2147483648") }, ClipArgument::Kind::Invalid, 0 },
        { { QStringLiteral("4294967296") }, ClipArgument::Kind::Invalid, 0 },
        { { QStringLiteral("12abc") }, ClipArgument::Kind::Invalid, 0 },
        // Taken together, as one command line: "5 6" is no number, "Exit 5" no "Exit".
        { { QStringLiteral("5"), QStringLiteral("6") }, ClipArgument::Kind::Invalid, 0 },
        { { QStringLiteral("Exit"), QStringLiteral("5") }, ClipArgument::Kind::Invalid, 0 },
    };
    for (const ArgumentCase& c : cases) {
        SCOPED_TRACE(c.arguments.join(u'|').toStdString());
        const ClipArgument argument = clip::parseClipArgument(c.arguments);
        EXPECT_EQ(argument.kind, c.kind);
        EXPECT_EQ(argument.handle, c.handle);
        // The text is the whole command line joined by spaces, whatever the kind: the arguments 5
        // and 6 give "5 6".
        EXPECT_EQ(argument.text, c.arguments.join(u' '));
    }
}

TEST(ClipMatchTexts, theSameTextsInTheSameOrderAsTheSiteTable)
{
    // ASSERT rather than EXPECT, because the loop below indexes both tables by the size of one.
    ASSERT_EQ(clip::MatchTexts.size(), site::Table.size());
    for (std::size_t i = 0; i < site::Table.size(); ++i)
        EXPECT_EQ(clip::MatchTexts[i], site::Table[i].matchText) << "entry " << i;
}

// The agent sends exactly what the main program then takes as supported.
TEST(ClipMatchTexts, GetPathTypeAgreesWithGetSiteId)
{
    // Near misses and look-alike letters, on which two ways of ignoring case could disagree. The
    // last one carries its length, 6 + 1 + 4 = 11 bytes, because a plain C string would end at the
    // zero byte after "google".
    std::vector<std::string> texts = {
        "http://www.youtube.com/watch?v=abc",
        "HTTP://WWW.DAILYMOTION.COM/video/x1",
        "see http://blip.tv/file/1 and more\nsecond line",
        "youtube.co",
        "www.youtube",
        "",
        "just words",
        "http://www.break.com/x",
        "http://www.brea\xe2\x84\xaa.com/x", // a Kelvin sign, which Unicode folds to k
        "http://www.my\xc5\xbfpace.com/x", // a long s, which Unicode folds to s
        "http://www.Y\xc3\x96utube.com/",
        "\xef\xbd\x99outube.com", // a full-width y
        std::string("google\0.com", 11),
    };
    // Each match text adds three more inputs: itself, its upper-case form in the middle of other
    // words, and itself without the first character. The last needs a non-empty entry, since
    // substr(1) throws on an empty one.
    for (std::string_view matchText : clip::MatchTexts) {
        texts.emplace_back(matchText);
        std::string upper(matchText);
        // Changes only ASCII a to z, independent of the locale; other bytes stay as they are.
        for (char& c : upper)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        texts.push_back("prefix " + upper + " suffix");
        texts.emplace_back(matchText.substr(1));
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // Compares the two verdicts instead of expecting a fixed one, because a shortened match
        // text may still contain another entry.
        EXPECT_EQ(clip::GetPathType(text) == 1, GetSiteId(text) != site::Unsupported);
        EXPECT_TRUE(clip::GetPathType(text) == 1 || clip::GetPathType(text) == -1);
    }
}

// The arguments follow the order of the fields of PlatformEnvironment. All four have the same
// type, so a swapped pair would still compile.
clip::PlatformEnvironment environment(
    const char* qpaPlatform, const char* display, const char* waylandDisplay, const char* sessionType)
{
    return { QString::fromLatin1(qpaPlatform), QString::fromLatin1(display),
        QString::fromLatin1(waylandDisplay), QString::fromLatin1(sessionType) };
}

struct PlatformCase {
    clip::PlatformEnvironment environment;
    // Empty means that no platform is imposed and Qt chooses.
    const char* expected;
};

TEST(ClipPlatform, XWaylandOnWaylandUnlessTheUserChose)
{
    // Either sign of Wayland is enough beside an X display: the session type alone or
    // WAYLAND_DISPLAY alone gives xcb. With ":0" and the session type x11 neither is present, and
    // the result is empty.
    const PlatformCase cases[] = {
        // The user's choice stands.
        { environment("wayland", ":0", "wayland-0", "wayland"), "" },
        { environment("offscreen", "", "", ""), "" },
        // Wayland with X11 compatibility: xcb sees the clipboard without focus.
        { environment("", ":0", "wayland-0", "wayland"), "xcb" },
        { environment("", ":0", "", "wayland"), "xcb" },
        { environment("", ":0", "wayland-0", ""), "xcb" },
        // Pure Wayland: Qt's own choice, which cannot watch the clipboard.
        { environment("", "", "wayland-0", "wayland"), "" },
        // X11: Qt's own choice.
        { environment("", ":0", "", "x11"), "" },
        // No display at all: still an agent that takes its hand-overs.
        { environment("", "", "", ""), "offscreen" },
        { environment("", "", "", "tty"), "offscreen" },
    };
    for (const PlatformCase& c : cases) {
        // The % operators build a string expression that has no toStdString, hence the conversion
        // to QString first.
        SCOPED_TRACE(QString(c.environment.qpaPlatform % u'|' % c.environment.display % u'|'
            % c.environment.waylandDisplay % u'|' % c.environment.sessionType)
                         .toStdString());
        EXPECT_EQ(clip::choosePlatform(c.environment).platform, QString::fromLatin1(c.expected));
    }
}

TEST(ClipPlatform, saysWhenNoClipboardCanBeRead)
{
    // clipboardProblem takes the platform in use besides the environment, and an empty answer
    // means the clipboard can be read. With "minimal" there is a problem although the environment
    // offers X11, so the platform in use counts, and the message names it.
    const clip::PlatformEnvironment x11 = environment("", ":0", "", "x11");
    const clip::PlatformEnvironment none = environment("", "", "", "");
    const clip::PlatformEnvironment wayland = environment("", "", "wayland-0", "wayland");
    EXPECT_TRUE(clip::clipboardProblem(QStringLiteral("xcb"), x11).isEmpty());
    EXPECT_TRUE(
        clip::clipboardProblem(QStringLiteral("offscreen"), none).contains(QLatin1String("no display")));
    EXPECT_TRUE(
        clip::clipboardProblem(QStringLiteral("wayland"), wayland).contains(QLatin1String("Wayland")));
    EXPECT_TRUE(clip::clipboardProblem(QStringLiteral("minimal"), x11).contains(QLatin1String("minimal")));
}

} // namespace
