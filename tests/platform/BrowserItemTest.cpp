// What the browser's extension may hand in, checked as the host and the window check it.

#include "platform/BrowserItem.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using platform::browseritem::read;
using platform::browseritem::write;

namespace {

// One cookie belongs to the page's host and one to the media's, the two hosts that a cookie may
// come from. Their secure flags differ, so a reader that ignored the flag could not get both
// right.
const char* const goodMessage
    = R"({"page":"https://www.youtube.com/watch?v=abc","media":"https://cdn.example.org/v.mp4",
    "title":"A video","referer":"https://www.youtube.com/watch?v=abc","userAgent":"Browser/1.0",
    "cookies":[{"url":"https://www.youtube.com/","name":"SID","value":"s3cr3t","secure":true},
               {"url":"https://cdn.example.org/v.mp4","name":"edge","value":"e1","secure":false}]})";

TEST(BrowserItem, AWholeMessageIsReadAndTravelsToTheWindowUnchanged)
{
    QString why;
    // The flag is false for a message from the extension and true for one handed on to the window;
    // only the latter may carry a reply handle.
    const auto item = read(goodMessage, false, &why);
    // Fatal, because the lines below look into the item.
    ASSERT_TRUE(item) << why.toStdString();
    EXPECT_EQ(item->page, QStringLiteral("https://www.youtube.com/watch?v=abc"));
    EXPECT_EQ(item->media, QStringLiteral("https://cdn.example.org/v.mp4"));
    EXPECT_EQ(item->title, QStringLiteral("A video"));
    EXPECT_EQ(item->userAgent, QStringLiteral("Browser/1.0"));
    ASSERT_EQ(item->cookies.size(), 2);
    EXPECT_EQ(item->cookies[0].value, QStringLiteral("s3cr3t"));
    EXPECT_TRUE(item->cookies[0].secure);

    platform::BrowserItem handed = *item;
    handed.replyHandle = 77;
    // The round trip through write and read has to bring back the handle and both cookies. The
    // same bytes are then read once more as if the extension had sent them, and are refused for
    // the handle alone.
    const auto arrived = read(write(handed), true, &why);
    ASSERT_TRUE(arrived) << why.toStdString();
    EXPECT_EQ(arrived->replyHandle, 77);
    EXPECT_EQ(arrived->page, item->page);
    EXPECT_EQ(arrived->cookies.size(), 2);
    EXPECT_EQ(arrived->cookies[1].name, QStringLiteral("edge"));
    // The extension has no say in where the answer goes.
    EXPECT_FALSE(read(write(handed), false, &why));
}

TEST(BrowserItem, AnythingButTheKnownFieldsWithSoundValuesIsRefusedWithAReason)
{
    // The reason is a fragment of the message, enough to show that the intended rule refused the
    // input and not some other one.
    struct Case {
        const char* what;
        const char* json;
        const char* reason;
    };
    // Cases about a field other than the page carry a sound page, so that nothing else is wrong
    // with them. In the raw strings, \r\n is JSON's own escape: the text parses, and the control
    // characters appear only in the parsed value.
    const std::vector<Case> cases {
        { "malformed JSON", R"({"page": "https://a.org/)", "not JSON" },
        { "not an object", R"(["https://a.org/"])", "not a JSON object" },
        { "no page", R"({"title":"x"})", "no \"page\"" },
        { "an unknown field", R"({"page":"https://a.org/","command":"rm -rf"})",
            "unknown field \"command\"" },
        { "a reply the extension may not choose", R"({"page":"https://a.org/","reply":5})", "unknown field" },
        { "a file address", R"({"page":"file:///etc/passwd"})", "not an http or https address" },
        { "a javascript media address", R"({"page":"https://a.org/","media":"javascript:void 0"})",
            "\"media\" is not an http or https address" },
        { "an address without a host", R"({"page":"http:///path"})", "not an http or https address" },
        { "a page that is no text", R"({"page":42})", "\"page\" is not a text" },
        { "a line end in the agent", R"({"page":"https://a.org/","userAgent":"A\r\nX-Evil: 1"})",
            "control character" },
        { "a cookie of a third host",
            R"({"page":"https://a.org/","cookies":[{"url":"https://bank.example/","name":"s","value":"1"}]})",
            "neither the page's host nor the media's" },
        { "a cookie with an extra field",
            R"({"page":"https://a.org/","cookies":[{"url":"https://a.org/","name":"s","value":"1","domain":".org"}]})",
            "a cookie is not" },
        { "cookies that are no list", R"({"page":"https://a.org/","cookies":{"s":"1"}})", "not a list" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh for each case, so a reason left from the case before cannot satisfy the
        // expectation.
        QString why;
        EXPECT_FALSE(read(c.json, false, &why));
        EXPECT_TRUE(why.contains(QLatin1String(c.reason))) << why.toStdString();
    }
}

TEST(BrowserItem, ACookieThatNoHeaderCouldCarryIsLeftBehindNotTheVideo)
{
    QString why;
    const auto item = read(R"({"page":"https://a.org/","cookies":[
        {"url":"https://a.org/","name":"good","value":"1"},
        {"url":"https://a.org/","name":"semi","value":"1; admin=1"},
        {"url":"https://a.org/","name":"na=me","value":"1"},
        {"url":"https://a.org/","name":"","value":"1"},
        {"url":"https://a.org/","name":"utf","value":"caf\u00e9"}]})",
        false, &why);
    ASSERT_TRUE(item) << why.toStdString();
    // Fatal, since the next line reads the first element.
    ASSERT_EQ(item->cookies.size(), 1);
    EXPECT_EQ(item->cookies[0].name, QStringLiteral("good"));
}

TEST(BrowserItem, OverlongFieldsAreRefused)
{
    // The prefix has 14 characters, so the address has 8214. It is a sound https address
    // otherwise, which leaves its length as the only reason to refuse it.
    const QString longAddress = QStringLiteral("https://a.org/") + QString(8200, u'a');
    const QByteArray json = QJsonDocument(QJsonObject { { QStringLiteral("page"), longAddress } }).toJson();
    QString why;
    EXPECT_FALSE(read(json, false, &why));
    EXPECT_TRUE(why.contains(u"longer than")) << why.toStdString();
}

} // namespace
