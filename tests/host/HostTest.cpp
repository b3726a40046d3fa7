// tarvik-host as a browser starts it: one framed message on standard input, the
// caller on the command line, one framed answer on standard output. A window stands
// by on the window's mailbox, here played by the test, which answers as the window
// does; what the host refuses never reaches it.

#include "platform/BrowserItem.h"
#include "platform/MailboxReceiver.h"
#include "platform/MailboxSender.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

namespace {

const QString chromiumOrigin = QStringLiteral("chrome-extension://mmadjeakaopdejipddodjpcpmfgaenjj/");
const QString firefoxId = QStringLiteral("tarvik@quillon.github.io");

// Puts the message's length in front of it as four bytes in the machine's own byte order, the
// framing browsers use for native messaging. With announced given, the length can disagree with
// what follows: framed("{\"page\":", 200) announces 200 bytes and carries 8.
QByteArray framed(const QByteArray& json, std::optional<quint32> announced = std::nullopt)
{
    const quint32 size = announced.value_or(static_cast<quint32>(json.size()));
    return QByteArray(reinterpret_cast<const char*>(&size), sizeof size) + json;
}

// What one run left behind. exitCode stays -1 when the host did not exit normally; ok and answer
// keep their defaults when the output is too short to hold a length, so raw is what tells silence
// from a refusal.
struct HostRun {
    int exitCode = -1;
    bool ok = false;
    QString answer;
    QByteArray raw;
};

// Gives each test a runtime folder of its own, so that its mailbox cannot meet that of a Tarvik
// already running on the machine.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_runtime.isValid());
        // The host is given the parent folder as XDG_RUNTIME_DIR in run(), so this subfolder and
        // that variable have to stay in step for the two sides to meet.
        m_folder = m_runtime.filePath(QStringLiteral("tarvik"));
        // Acknowledged on arrival, as the window's mailbox is: the host is released before the answer.
        m_window = std::make_unique<platform::MailboxReceiver>(
            m_folder, nullptr, platform::MailboxReceiver::Acknowledge::OnArrival);
        ASSERT_EQ(m_window->listen(platform::MailboxAddress::fromName(QStringLiteral("Tarvik"))),
            platform::MailboxReceiver::ListenResult::Listening);
        QObject::connect(m_window.get(), &platform::MailboxReceiver::textReceived, m_window.get(),
            [this](const QString& text) {
                m_arrived << text;
                // The window answers the host's own mailbox, named in the item.
                QString why;
                // The arrived text has one character ahead of the item's JSON, which mid(1) drops
                // before reading.
                const auto item = platform::browseritem::read(text.mid(1).toUtf8(), true, &why);
                if (item && !m_answer.isEmpty())
                    platform::sendToMailbox(platform::MailboxAddress::fromHandle(item->replyHandle), m_answer,
                        std::chrono::seconds(5), m_folder);
            });
    }

    // Starts the host, feeds it the input and serves the window's mailbox until the host ends,
    // then takes the answer out of its frame. Set m_answer beforehand, since it is read when the
    // item arrives.
    HostRun run(const QStringList& arguments, const QByteArray& input)
    {
        QProcess host;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        host.setProcessEnvironment(environment);
        host.start(QStringLiteral(TARVIK_HOST), arguments);
        EXPECT_TRUE(host.waitForStarted());
        host.write(input);
        // Ends the host's input. Without it, a message shorter than its announced length would
        // leave the host waiting for the rest.
        host.closeWriteChannel();
        // The window's side runs on this thread's events while the host waits for it.
        QByteArray output;
        // A single long waitForFinished would block this thread, the item would never be received,
        // and the host would wait for an answer that cannot come. Short turns of both avoid that;
        // the count bounds the loop at 3000 rounds.
        for (int waited = 0; host.state() != QProcess::NotRunning && waited < 30000; waited += 10) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            host.waitForFinished(10);
        }
        output = host.readAllStandardOutput();
        HostRun result;
        result.exitCode = host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
        result.raw = output;
        quint32 size = 0;
        // Fewer than four bytes hold no length, and the defaults stand. Output that is not JSON
        // gives an empty object, hence ok false and an empty answer.
        if (output.size() >= 4) {
            std::memcpy(&size, output.constData(), 4);
            const QJsonObject answer = QJsonDocument::fromJson(output.mid(4)).object();
            EXPECT_EQ(size, static_cast<quint32>(output.size() - 4)) << "one framed answer, nothing else";
            result.ok = answer.value(u"ok").toBool();
            result.answer = answer.value(u"answer").toString();
        }
        return result;
    }

    // Declared before m_window so that it is destroyed after it: the mailbox closes before its
    // folder is removed.
    QTemporaryDir m_runtime;
    QString m_folder;
    std::unique_ptr<platform::MailboxReceiver> m_window;
    QStringList m_arrived;
    QString m_answer = QStringLiteral("Added");
};

const QByteArray goodItem = R"({"page":"http://www.youtube.com/watch?v=abc","title":"A video",
    "referer":"http://www.youtube.com/watch?v=abc","userAgent":"Browser/1.0",
    "cookies":[{"url":"http://www.youtube.com/","name":"SID","value":"s3cr3t","secure":false}]})";

TEST_F(HostTest, AnItemFromEitherBrowserReachesTheWindowAndItsAnswerComesBack)
{
    const std::vector<std::pair<const char*, QStringList>> callers {
        { "Chromium", { chromiumOrigin } },
        { "Firefox",
            { QStringLiteral("/usr/lib/mozilla/native-messaging-hosts/io.github.quillon.tarvik.json"),
                firefoxId } },
    };
    for (const auto& [browser, arguments] : callers) {
        SCOPED_TRACE(browser);
        // Both callers share one fixture; without this the second would find two items.
        m_arrived.clear();

        const HostRun result = run(arguments, framed(goodItem));

        EXPECT_EQ(result.exitCode, 0) << result.raw.toStdString();
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.answer, QStringLiteral("Added"));
        ASSERT_EQ(m_arrived.size(), 1) << "one item, once";
        QString why;
        const auto item = platform::browseritem::read(m_arrived.front().mid(1).toUtf8(), true, &why);
        ASSERT_TRUE(item) << why.toStdString();
        EXPECT_EQ(item->page, QStringLiteral("http://www.youtube.com/watch?v=abc"));
        ASSERT_EQ(item->cookies.size(), 1);
        EXPECT_EQ(item->cookies.front().value, QStringLiteral("s3cr3t"));
    }
}

TEST_F(HostTest, TheWindowsAnswerIsPassedOnAsItSaysIt)
{
    m_answer = QStringLiteral("Not a video Tarvik knows");
    const HostRun result = run({ chromiumOrigin }, framed(goodItem));
    // ok stays true although the window declines the page: it tells that the window was reached
    // and answered, not that it accepted the item.
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.answer.toStdString(), m_answer.toStdString());
}

TEST_F(HostTest, WhatTheHostRefusesIsAnsweredWithTheReasonAndNeverReachesTheWindow)
{
    struct Case {
        const char* what;
        QStringList arguments;
        QByteArray input;
        const char* reason;
    };
    // 1,048,577 bytes, one more than the limit.
    const QByteArray megabyte(1024 * 1024 + 1, ' ');
    // Each case departs from a good call in one respect, so the reason shows which check refused
    // it. The cut length is built with an explicit size of 2, because its second byte is zero and
    // would otherwise end the string.
    const std::vector<Case> cases {
        { "a message over 1 MiB", { chromiumOrigin }, framed(megabyte), "larger than 1 MiB" },
        { "a length announcing more than comes", { chromiumOrigin }, framed("{\"page\":", 200),
            "ends after 8 of its 200 bytes" },
        { "a length cut short", { chromiumOrigin }, QByteArray("\x05\x00", 2), "length is cut short" },
        { "malformed JSON", { chromiumOrigin }, framed("{\"page\": \"http://www.youtube.com/"), "not JSON" },
        { "another extension of Chromium",
            { QStringLiteral("chrome-extension://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/") }, framed(goodItem),
            "serves Tarvik's extension only" },
        { "another add-on of Firefox",
            { QStringLiteral("/tmp/manifest.json"), QStringLiteral("evil@example.org") }, framed(goodItem),
            "serves Tarvik's extension only, not evil@example.org" },
        { "no caller at all", {}, framed(goodItem), "started by no browser's extension" },
        { "a page that is no web address", { chromiumOrigin },
            framed(R"({"page":"file:///home/user/.ssh/id_rsa"})"), "not an http or https address" },
        { "a field the extension does not send", { chromiumOrigin },
            framed(R"({"page":"http://www.youtube.com/watch?v=abc","folder":"/etc"})"),
            "unknown field \"folder\"" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);

        const HostRun result = run(c.arguments, c.input);

        EXPECT_EQ(result.exitCode, 1);
        EXPECT_FALSE(result.ok);
        EXPECT_THAT(result.answer.toStdString(), HasSubstr(c.reason));
    }
    // Checked once after the loop, as m_arrived gathers over all the cases.
    EXPECT_TRUE(m_arrived.isEmpty()) << m_arrived.join(u'\n').toStdString();
}

TEST_F(HostTest, ABrowserThatClosesThePipeAtOnceGetsNothingAndNothingHappens)
{
    // No bytes at all count as a quiet end with exit code 0, unlike the two bytes of a cut length
    // above, which are refused with 1.
    const HostRun result = run({ chromiumOrigin }, {});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.raw.isEmpty());
    EXPECT_TRUE(m_arrived.isEmpty());
}

} // namespace
