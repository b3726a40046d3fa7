/*
 * Checks how monitoring is switched on and off, what the agent is told, and which of the two
 * stores hears about it. The fixture gives the switch a listening receiver, an agent that only
 * records its arguments, and callbacks that note the state at the moment they are called. A table
 * runs the triggers through that setup. A second fixture swaps in the real agent program and asks
 * through its mailbox whether it is running, so the runtime folder must be set before an agent
 * starts and restored only after it has ended.
 */
#include "MonitorSwitch.h"

#include "ClipStarter.h"
#include "MailboxAddress.h"
#include "MailboxReceiver.h"
#include "MailboxSender.h"
#include "RecordingAgent.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace std::chrono_literals;
using platform::MailboxAddress;
using platform::MailboxReceiver;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Every test has a runtime folder of its own, which the agents it starts inherit.
class MonitorSwitchTest : public ::testing::Test {
protected:
    MonitorSwitchTest()
        : m_switch(m_txtMonitor, m_agent, settings())
    {
        m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        ::chmod(QFile::encodeName(m_runtime.path()).constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        EXPECT_EQ(m_txtMonitor.listenOnFreshHandle(), MailboxReceiver::ListenResult::Listening);
    }
    ~MonitorSwitchTest() override
    {
        // This must come before the old folder is restored, since the agent's mailbox is found
        // through the test's folder. It ends an agent that a failed test left running.
        if (agentRunning())
            platform::sendToMailbox(agentName(), QStringLiteral("Exit"), 5s);
        qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
    }

    // The settings as SaveSettings and PushSettings would see them when called.
    MonitorSwitch::Settings settings()
    {
        // Each callback reads the switch when it is called, not when it is made, because the
        // switch is not yet constructed at this point. A call made before the switch changed would
        // record the old state and fail the comparison.
        return { [this] { saved.push_back(m_switch.MonitorOn()); },
            [this] { pushed.push_back(m_switch.MonitorOn()); } };
    }
    static MailboxAddress agentName() { return MailboxAddress::fromName(QStringLiteral("Tarvik Clipboard")); }
    // An empty text serves as a probe: it counts as running only if someone acknowledges it within
    // 2 s.
    static bool agentRunning() { return platform::sendToMailbox(agentName(), QString(), 2s); }
    QString handle() const { return QString::number(m_txtMonitor.handle()); }

    QTemporaryDir m_runtime;
    QByteArray m_oldRuntime;
    MailboxReceiver m_txtMonitor;
    RecordingAgent m_agent;
    MonitorSwitch m_switch;
    std::vector<bool> saved;
    std::vector<bool> pushed;
};

enum class Trigger { Check, Uncheck, TrayChecked, TrayUnchecked, On, Off };

// One row is a starting state, a trigger and the expected outcome. For the marked tray entry the
// argument is the mark before the click: monitoring starts on, trayMonitorEntry(true) turns it
// off, the agent gets "Exit" and pushed holds one false.
struct SwitchCase {
    const char* name;
    Trigger trigger;
    bool onBefore;
    bool startsWithHandle; // else with "Exit"
    bool onAfter;
    bool saves;
    bool pushes;
};

// Who switches monitoring, and what is stored where.
const SwitchCase switchCases[] = {
    { "the face's box ticked", Trigger::Check, false, true, true, true, false },
    { "the face's box cleared", Trigger::Uncheck, true, false, false, true, false },
    { "the tray entry with its mark", Trigger::TrayChecked, true, false, false, false, true },
    { "the tray entry without its mark", Trigger::TrayUnchecked, false, true, true, false, true },
    { "start-up with monitoring stored on", Trigger::On, false, true, true, false, false },
    { "shutdown", Trigger::Off, true, false, false, false, false },
    // Shutdown tells the agent to end even when monitoring was already off.
    { "shutdown with monitoring off", Trigger::Off, false, false, false, false, false },
};

TEST_F(MonitorSwitchTest, eachTriggerSwitchesAndStoresAsItShould)
{
    for (const SwitchCase& c : switchCases) {
        SCOPED_TRACE(c.name);
        m_switch.setMonitorOn(c.onBefore);
        // Cleared after the starting state is set, so that only what the trigger itself causes is
        // compared.
        m_agent.arguments.clear();
        saved.clear();
        pushed.clear();

        switch (c.trigger) {
        case Trigger::Check:
            m_switch.autoDownloadCheck();
            break;
        case Trigger::Uncheck:
            m_switch.autoDownloadUncheck();
            break;
        case Trigger::TrayChecked:
            m_switch.trayMonitorEntry(true);
            break;
        case Trigger::TrayUnchecked:
            m_switch.trayMonitorEntry(false);
            break;
        case Trigger::On:
            m_switch.Monitor(true);
            break;
        case Trigger::Off:
            m_switch.Monitor(false);
            break;
        }

        EXPECT_THAT(m_agent.arguments, ElementsAre(c.startsWithHandle ? handle() : QStringLiteral("Exit")));
        EXPECT_EQ(m_switch.MonitorOn(), c.onAfter);
        // Stored or shown after the switch, with the new state.
        EXPECT_EQ(saved, c.saves ? std::vector<bool> { c.onAfter } : std::vector<bool> {});
        EXPECT_EQ(pushed, c.pushes ? std::vector<bool> { c.onAfter } : std::vector<bool> {});
    }
}

// A repeated "on" starts the agent a second time with the same handle, but signals no change, as
// the state was on already.
TEST_F(MonitorSwitchTest, switchingOnAgainStartsTheAgentAgain)
{
    QSignalSpy changes(&m_switch, &MonitorSwitch::monitorOnChanged);
    m_switch.Monitor(true);
    m_switch.Monitor(true);
    EXPECT_THAT(m_agent.arguments, ElementsAre(handle(), handle()));
    EXPECT_EQ(changes.size(), 1);
    EXPECT_TRUE(changes.at(0).at(0).toBool());
}

// The real agent, from the folder the starter is given.
class MonitorWithClipTest : public MonitorSwitchTest {
protected:
    QString clipFolder() const { return QFileInfo(QStringLiteral(TARVIK_CLIP)).absolutePath(); }
};

TEST_F(MonitorWithClipTest, onStartsTheAgentAndOffEndsIt)
{
    ClipStarter clip(clipFolder());
    // No callbacks are needed, because a plain Monitor() call is expected to store nothing, as the
    // table above shows.
    MonitorSwitch monitor(m_txtMonitor, clip, {});
    EXPECT_EQ(clip.programPath(), QDir(clipFolder()).filePath(QStringLiteral("Clip")));

    monitor.Monitor(true);
    // The agent is a separate process that needs time to open its mailbox, so the probe is
    // repeated for up to 10 s. The same holds for its end.
    EXPECT_TRUE(QTest::qWaitFor([] { return agentRunning(); }, 10000));
    monitor.Monitor(false);
    EXPECT_TRUE(QTest::qWaitFor([] { return !agentRunning(); }, 10000));
    EXPECT_FALSE(monitor.MonitorOn());
}

TEST_F(MonitorWithClipTest, aMissingAgentGoesUnnoticed)
{
    // A folder without the program makes the start fail. The switch still reports on, for its
    // state follows the request and not the agent.
    QTemporaryDir empty;
    ClipStarter clip(empty.path());
    MonitorSwitch monitor(m_txtMonitor, clip, {});
    monitor.Monitor(true);
    EXPECT_TRUE(monitor.MonitorOn());
    EXPECT_FALSE(agentRunning());
    monitor.Monitor(false);
    EXPECT_FALSE(monitor.MonitorOn());
}

TEST(ClipStarter, looksInTheProgramsOwnFolderByDefault)
{
    EXPECT_EQ(ClipStarter().programPath(),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Clip")));
}

} // namespace
