#include "monitor/ClipStarter.h"

#include "platform/MailboxAddress.h"
#include "platform/MailboxReceiver.h"
#include "platform/MailboxSender.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace std::chrono_literals;
using platform::MailboxAddress;
using platform::MailboxReceiver;

namespace {

// The real agent, started as the window starts it. Every test has a runtime
// folder of its own, which the agents it starts inherit.
class ClipStarterTest : public ::testing::Test {
protected:
    ClipStarterTest()
    {
        m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        ::chmod(QFile::encodeName(m_runtime.path()).constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        EXPECT_EQ(m_txtMonitor.listenOnFreshHandle(), MailboxReceiver::ListenResult::Listening);
    }
    ~ClipStarterTest() override
    {
        if (agentRunning())
            platform::sendToMailbox(agentName(), QStringLiteral("Exit"), 5s);
        qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
    }

    static MailboxAddress agentName() { return MailboxAddress::fromName(QStringLiteral("Tarvik Clipboard")); }
    // An agent answers on its name; the empty text it is sent changes nothing.
    static bool agentRunning() { return platform::sendToMailbox(agentName(), QString(), 2s); }
    static QString clipFolder() { return QFileInfo(QStringLiteral(TARVIK_CLIP)).absolutePath(); }
    QString handle() const { return QString::number(m_txtMonitor.handle()); }

    QTemporaryDir m_runtime;
    QByteArray m_oldRuntime;
    MailboxReceiver m_txtMonitor;
};

TEST_F(ClipStarterTest, aHandleStartsTheAgentAndExitEndsIt)
{
    ClipStarter clip(clipFolder());
    EXPECT_EQ(clip.programPath(), QDir(clipFolder()).filePath(QStringLiteral("Clip")));

    clip.start(handle());
    EXPECT_TRUE(QTest::qWaitFor([] { return agentRunning(); }, 10000));
    // Started again while it runs: the later start hands over and ends, one agent stays.
    clip.start(handle());
    QTest::qWait(500);
    EXPECT_TRUE(agentRunning());
    clip.start(QStringLiteral("Exit"));
    EXPECT_TRUE(QTest::qWaitFor([] { return !agentRunning(); }, 10000));
}

// A window closed right after it started its agent: the Exit must not overtake the start,
// or the agent that comes up late watches the clipboard for a window that is gone.
TEST_F(ClipStarterTest, anExitRightAfterAStartStillEndsTheAgent)
{
    ClipStarter clip(clipFolder());
    for (int round = 0; round < 3; ++round) {
        clip.start(handle());
        clip.start(QStringLiteral("Exit"));
        // Long enough for a start that lost the race to have become the agent.
        QTest::qWait(1500);
        EXPECT_FALSE(agentRunning()) << "round " << round;
    }
}

TEST_F(ClipStarterTest, aMissingAgentGoesUnnoticed)
{
    QTemporaryDir empty;
    ClipStarter clip(empty.path());
    clip.start(handle());
    clip.start(QStringLiteral("Exit"));
    EXPECT_FALSE(agentRunning());
}

TEST(ClipStarter, looksInTheProgramsOwnFolderByDefault)
{
    EXPECT_EQ(ClipStarter().programPath(),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Clip")));
}

} // namespace
