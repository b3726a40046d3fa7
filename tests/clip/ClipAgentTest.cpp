// The agent program itself: real Clip processes, real mailboxes, and a real X
// clipboard on a private Xvfb, written by xclip.

#include "platform/AgentNotice.h"
#include "platform/MailboxAddress.h"
#include "platform/MailboxReceiver.h"
#include "platform/MailboxSender.h"
#include "tests/support/XvfbDisplay.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <vector>

using namespace std::chrono_literals;
using platform::MailboxAddress;
using platform::MailboxReceiver;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

const QString YouTube = QStringLiteral("http://www.youtube.com/watch?v=abc");
const QString Blip = QStringLiteral("http://blip.tv/file/12");
// Longer than a tick lasts, so that the agent has read what was copied before.
constexpr int TwoTicksMs = 2500;

// A mailbox of the test that records what the agent sends it.
struct Target {
    // The checks here are EXPECT and not ASSERT, because a fatal assertion returns from its
    // function and cannot be used in a constructor. The slot captures this, so a Target has to
    // stay where it was built.
    Target()
    {
        EXPECT_EQ(mailbox.listenOnFreshHandle(), MailboxReceiver::ListenResult::Listening);
        QObject::connect(&mailbox, &MailboxReceiver::textReceived, &mailbox,
            [this](const QString& text) { texts << text; });
    }
    QString handle() const { return QString::number(mailbox.handle()); }
    // Runs the event loop while it waits, which is what lets textReceived arrive. It returns as
    // soon as count is reached, so a test that must rule out further texts waits again and then
    // compares the whole list.
    bool waitForTexts(qsizetype count, int ms = 10000)
    {
        return QTest::qWaitFor([&] { return texts.size() >= count; }, ms);
    }

    MailboxReceiver mailbox;
    QStringList texts;
};

// Gives each test a runtime directory of its own, shared by the test process and the Clip
// processes it starts, so the agent's fixed name cannot meet an agent outside the test.
class ClipAgentTest : public ::testing::Test {
protected:
    ClipAgentTest()
    {
        m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        ::chmod(QFile::encodeName(m_runtime.path()).constData(), 0700);
        // Set in this process too, since the test's own mailboxes and sendToMailbox run here. The
        // fixture is constructed before the test body, so this comes before the first Target
        // listens.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }
    ~ClipAgentTest() override
    {
        // No agent outlives its test.
        if (agentRunning())
            platform::sendToMailbox(agentName(), QStringLiteral("Exit"), 5s);
        for (auto& process : m_clips) {
            // waitForFinished also returns false for a process that had already ended; kill then
            // does nothing. The second wait collects a process that really was killed.
            if (!process->waitForFinished(5000))
                process->kill();
            process->waitForFinished(5000);
        }
        qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
    }

    static MailboxAddress agentName() { return MailboxAddress::fromName(QStringLiteral("Tarvik Clipboard")); }

    // The X server; the test is skipped where none can run.
    bool startDisplay()
    {
        // The display is kept even when it did not start, so that the failing test can still read
        // error() from it.
        m_display = std::make_unique<XvfbDisplay>();
        return m_display->isRunning();
    }

    // A test that needs the clipboard calls startDisplay first, because the environment is fixed
    // when the process starts. The returned reference stays valid through later starts: the vector
    // may move its pointers, but not the processes they own.
    QProcess& startClip(const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        // The agent chooses its platform as it would on a desktop.
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // Neither display of the surrounding desktop may reach the agent. Without startDisplay it
        // is left with no display at all, which the test without a clipboard relies on.
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("DISPLAY"));
        if (m_display)
            environment.insert(QStringLiteral("DISPLAY"), m_display->display());
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->start(QStringLiteral(TARVIK_CLIP), arguments);
        // Started means only that the program is running, not that it already listens on its name;
        // waitForAgent covers that.
        EXPECT_TRUE(process->waitForStarted(5000));
        m_clips.push_back(std::move(process));
        return *m_clips.back();
    }
    // An agent answers on its name. The empty text it is sent changes nothing.
    bool agentRunning() { return platform::sendToMailbox(agentName(), QString(), 2s); }
    // Asks again until the name answers. The answer shows that some agent holds the name, not
    // which process it is, so it proves something about a new process only when no agent ran
    // before.
    bool waitForAgent()
    {
        return QTest::qWaitFor([&] { return agentRunning(); }, 10000);
    }
    // Waits in the event loop rather than in waitForFinished, so targets go on receiving
    // meanwhile. The exit status is checked as well, because the exit code means nothing after a
    // crash.
    static bool endsWithStatusZero(QProcess& process)
    {
        return QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000)
            && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
    QProcess& startAgent(const Target& target)
    {
        QProcess& agent = startClip({ target.handle() });
        EXPECT_TRUE(waitForAgent());
        return agent;
    }
    bool copy(const QString& text) { return m_display->copy(text); }

    QTemporaryDir m_runtime;
    QByteArray m_oldRuntime;
    std::unique_ptr<XvfbDisplay> m_display;
    std::vector<std::unique_ptr<QProcess>> m_clips;
};

TEST_F(ClipAgentTest, anArgumentOtherThanExitOrAHandleEndsItAtOnce)
{
    // No argument at all, words that are not the command, among them "exit" in the wrong case, and
    // numbers outside a signed 32-bit handle: 2147483648 is one more than the largest, and
    // 4294967296 would become 0 if it were cut to 32 bits.
    const QList<QStringList> cases { {}, { QStringLiteral("word") }, { QStringLiteral("exit") },
        { QStringLiteral("4294967296") }, { QStringLiteral("2147483648") }, { QString() } };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(u'|').toStdString());
        QProcess& clip = startClip(arguments);
        EXPECT_TRUE(endsWithStatusZero(clip));
        EXPECT_FALSE(agentRunning());
    }
}

TEST_F(ClipAgentTest, exitWithoutAnAgentEndsAndLeavesNone)
{
    QProcess& clip = startClip({ QStringLiteral("Exit") });
    EXPECT_TRUE(endsWithStatusZero(clip));
    // The process that was asked to pass on Exit must not have become the agent itself.
    EXPECT_FALSE(agentRunning());
}

TEST_F(ClipAgentTest, exitEndsTheRunningAgentAndItself)
{
    Target target;
    QProcess& agent = startAgent(target);
    QProcess& exit = startClip({ QStringLiteral("Exit") });
    EXPECT_TRUE(endsWithStatusZero(exit));
    EXPECT_TRUE(endsWithStatusZero(agent));
    EXPECT_FALSE(agentRunning());
}

TEST_F(ClipAgentTest, withoutAClipboardItSaysSoOnceAndGoesOn)
{
    Target target;
    QProcess& agent = startAgent(target);
    // Time enough for a notice repeated at every tick to show up as a second text.
    QTest::qWait(TwoTicksMs);
    EXPECT_TRUE(agentRunning());
    // The window it sends to is told too, as a notice and not as an address; so is every
    // window that points the agent at itself later.
    ASSERT_THAT(target.texts, ::testing::SizeIs(1));
    // An empty result would mean that the text is no notice, and so would pass for an address.
    const std::optional<QString> notice = platform::agentnotice::read(target.texts[0]);
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->contains(QLatin1String("no clipboard can be read"))) << notice->toStdString();
    Target later;
    // The new process ends, so the notice that later receives comes from the agent already
    // running, which was handed the handle.
    EXPECT_TRUE(endsWithStatusZero(startClip({ later.handle() })));
    ASSERT_TRUE(later.waitForTexts(1));
    EXPECT_EQ(later.texts, target.texts);
    ASSERT_TRUE(platform::sendToMailbox(agentName(), QStringLiteral("Exit"), 5s));
    ASSERT_TRUE(endsWithStatusZero(agent));
    // Read after the agent has ended, so that its output is complete. Two windows were told, yet
    // the error output carries the message once.
    const QString errors = QString::fromLocal8Bit(agent.readAllStandardError());
    EXPECT_EQ(errors.count(QLatin1String("no clipboard can be read")), 1) << errors.toStdString();
}

TEST_F(ClipAgentTest, anAddressAlreadyOnTheClipboardIsSentAtTheFirstTick)
{
    if (!startDisplay())
        GTEST_FAIL() << "the private X display did not start (xvfb and xauth, from scripts/install-deps): "
                     << m_display->error().toStdString();
    // Copied before the agent exists, so no change of the clipboard can prompt the sending.
    ASSERT_TRUE(copy(YouTube));
    Target target;
    startAgent(target);
    ASSERT_TRUE(target.waitForTexts(1));
    QTest::qWait(TwoTicksMs);
    EXPECT_THAT(target.texts, ElementsAre(YouTube));
}

TEST_F(ClipAgentTest, theSameAddressCopiedTwiceIsSentOnce)
{
    if (!startDisplay())
        GTEST_FAIL() << "the private X display did not start (xvfb and xauth, from scripts/install-deps): "
                     << m_display->error().toStdString();
    Target target;
    startAgent(target);
    ASSERT_TRUE(copy(YouTube));
    // The first copy must have been read before the second is made; otherwise both could fall
    // within one tick and the test would show nothing.
    ASSERT_TRUE(target.waitForTexts(1));
    // A new owner of the clipboard with the same text.
    ASSERT_TRUE(copy(YouTube));
    QTest::qWait(TwoTicksMs);
    EXPECT_THAT(target.texts, ElementsAre(YouTube));
}

TEST_F(ClipAgentTest, anAddressCopiedAgainAfterOtherTextIsSentAgain)
{
    if (!startDisplay())
        GTEST_FAIL() << "the private X display did not start (xvfb and xauth, from scripts/install-deps): "
                     << m_display->error().toStdString();
    Target target;
    startAgent(target);
    ASSERT_TRUE(copy(YouTube));
    ASSERT_TRUE(target.waitForTexts(1));
    ASSERT_TRUE(copy(QStringLiteral("some words, no address")));
    // Lets the agent read the other text. If the address came back before that, the agent would
    // see the same text as before and send nothing.
    QTest::qWait(TwoTicksMs);
    EXPECT_THAT(target.texts, ElementsAre(YouTube));
    ASSERT_TRUE(copy(YouTube));
    ASSERT_TRUE(target.waitForTexts(2));
    EXPECT_THAT(target.texts, ElementsAre(YouTube, YouTube));
}

TEST_F(ClipAgentTest, aTextWithAMatchTextInsideIsSentWhole)
{
    if (!startDisplay())
        GTEST_FAIL() << "the private X display did not start (xvfb and xauth, from scripts/install-deps): "
                     << m_display->error().toStdString();
    Target target;
    startAgent(target);
    // The address sits in the middle, in mixed case, among line breaks, quotes and a letter
    // outside ASCII. All of it must arrive unchanged, down to the last line break.
    const QString text
        = QStringLiteral("Look at this one:\n  <a href=\"HTTP://WWW.DailyMotion.COM/video/x1\">"
                         "clip</a> \u00fcber cool\n");
    ASSERT_TRUE(copy(text));
    ASSERT_TRUE(target.waitForTexts(1));
    EXPECT_THAT(target.texts, ElementsAre(text));
}

TEST_F(ClipAgentTest, aLaterStartHandsOverItsHandleAndEnds)
{
    if (!startDisplay())
        GTEST_FAIL() << "the private X display did not start (xvfb and xauth, from scripts/install-deps): "
                     << m_display->error().toStdString();
    Target first;
    Target second;
    QProcess& agent = startAgent(first);
    ASSERT_TRUE(copy(YouTube));
    ASSERT_TRUE(first.waitForTexts(1));

    // A start with no valid argument hands nothing over.
    EXPECT_TRUE(endsWithStatusZero(startClip({ QStringLiteral("exit") })));
    QProcess& later = startClip({ second.handle() });
    EXPECT_TRUE(endsWithStatusZero(later));
    EXPECT_EQ(agent.state(), QProcess::Running);

    ASSERT_TRUE(copy(Blip));
    ASSERT_TRUE(second.waitForTexts(1));
    EXPECT_THAT(second.texts, ElementsAre(Blip));
    // The second handle replaced the first instead of joining it.
    EXPECT_THAT(first.texts, ElementsAre(YouTube));
}

TEST_F(ClipAgentTest, fiveStartsAtOnceLeaveOneAgentThatTookTheirHandles)
{
    if (!startDisplay())
        GTEST_FAIL() << "the private X display did not start (xvfb and xauth, from scripts/install-deps): "
                     << m_display->error().toStdString();
    // Held by pointer, because each Target's slot refers to the Target's own address.
    std::vector<std::unique_ptr<Target>> targets;
    std::vector<QProcess*> clips;
    targets.reserve(5);
    clips.reserve(5);
    for (int i = 0; i < 5; ++i)
        targets.push_back(std::make_unique<Target>());
    // Nothing waits for an agent between the starts, so the five compete for the name.
    for (const auto& target : targets)
        clips.push_back(&startClip({ target->handle() }));

    auto ended = [&] {
        return std::count_if(
            clips.begin(), clips.end(), [](QProcess* p) { return p->state() == QProcess::NotRunning; });
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended() == 4; }, 20000));
    // Time for the last process to end too, if it wrongly would.
    QTest::qWait(500);
    EXPECT_EQ(ended(), 4);
    for (QProcess* clip : clips) {
        if (clip->state() == QProcess::NotRunning) {
            EXPECT_EQ(clip->exitCode(), 0);
        }
    }

    // The one agent sends to one of the five handles, once.
    ASSERT_TRUE(copy(YouTube));
    // Summed over all targets, since the order in which the handles are handed over is not fixed.
    auto receipts = [&] {
        qsizetype count = 0;
        for (const auto& target : targets)
            count += target->texts.size();
        return count;
    };
    // Exactly one is awaited: if a second text came along with the first, the count would pass 1
    // and the wait would fail.
    ASSERT_TRUE(QTest::qWaitFor([&] { return receipts() == 1; }, 10000));
    QTest::qWait(TwoTicksMs);
    EXPECT_EQ(receipts(), 1);
}

TEST_F(ClipAgentTest, aTargetThatHasGoneIsNoReasonToStop)
{
    if (!startDisplay())
        GTEST_FAIL() << "the private X display did not start (xvfb and xauth, from scripts/install-deps): "
                     << m_display->error().toStdString();
    auto target = std::make_unique<Target>();
    // Noted before the target goes, so that another mailbox can take the same number later.
    const qint32 handle = target->mailbox.handle();
    QProcess& agent = startAgent(*target);
    target.reset();

    ASSERT_TRUE(copy(YouTube));
    QTest::qWait(TwoTicksMs);
    EXPECT_EQ(agent.state(), QProcess::Running);

    // The same handle comes back: the next address reaches it.
    MailboxReceiver back;
    ASSERT_EQ(back.listen(MailboxAddress::fromHandle(handle)), MailboxReceiver::ListenResult::Listening);
    QStringList texts;
    QObject::connect(
        &back, &MailboxReceiver::textReceived, &back, [&](const QString& text) { texts << text; });
    // A different address, because the agent does not send the same text twice in a row. The list
    // then holds Blip alone: the address copied while nobody listened is not delivered ahead of
    // it.
    ASSERT_TRUE(copy(Blip));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !texts.isEmpty(); }, 10000));
    EXPECT_THAT(texts, ElementsAre(Blip));
}

} // namespace
