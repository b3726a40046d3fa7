// A second start of the real program hands its addresses to the window that
// runs, through the user's mailbox, and ends.

#include "platform/MailboxFrame.h"
#include "platform/MailboxNames.h"
#include "platform/MailboxSender.h"
#include "shell/InstanceChannel.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class SecondStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_runtime.isValid());
        m_folder = m_runtime.filePath(QStringLiteral("tarvik"));
    }

    // The program as a person starts it, on this test's mailbox folder and no display.
    void start(QProcess& program, const QStringList& arguments) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // In a sanitizer build, Qt's own caches that outlive the program are not the program's leaks.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(TARVIK_PROGRAM_DIR "/tarvik"), arguments);
    }
    int startProgram(const QStringList& arguments) const
    {
        QProcess program;
        start(program, arguments);
        EXPECT_TRUE(program.waitForStarted());
        // The running window answers from this test's event loop.
        QSignalSpy finished(&program, &QProcess::finished);
        EXPECT_TRUE(finished.wait(20000)) << "the second start did not end";
        return program.exitCode();
    }

    // Up once the window answers on its channel, as it does when its events run: a start with
    // nothing to add only brings it forward. Its channel is there before it has loaded.
    bool windowAnswers() const
    {
        const auto window = platform::MailboxAddress::fromName(QLatin1String(platform::mailboxnames::Window));
        QDeadlineTimer deadline(60000);
        while (!platform::sendToMailbox(window, QString(), std::chrono::seconds(1), m_folder)) {
            if (deadline.hasExpired())
                return false;
            QTest::qWait(25);
        }
        return true;
    }

    static QStringList manyAddresses(int count)
    {
        QStringList addresses;
        for (int i = 0; i < count; ++i)
            addresses << QStringLiteral("http://www.youtube.com/watch?v=%1").arg(i);
        return addresses;
    }

    QTemporaryDir m_runtime;
    QString m_folder;
};

TEST_F(SecondStartTest, HandsItsAddressesToTheRunningWindowAndEnds)
{
    InstanceChannel running(m_folder);
    ASSERT_EQ(running.claim({}), InstanceChannel::Role::First);
    QSignalSpy arrived(&running, &InstanceChannel::addressesArrived);

    EXPECT_EQ(startProgram({ QStringLiteral("http://www.youtube.com/watch?v=1"),
                  QStringLiteral(" http://www.putfile.com/v/2 "), QStringLiteral("   ") }),
        0);
    ASSERT_EQ(arrived.size(), 1);
    EXPECT_EQ(arrived[0][0].toStringList(),
        (QStringList { QStringLiteral("http://www.youtube.com/watch?v=1"),
            QStringLiteral(" http://www.putfile.com/v/2 ") }));

    // Without addresses it only brings the window forward.
    EXPECT_EQ(startProgram({}), 0);
    ASSERT_EQ(arrived.size(), 2);
    EXPECT_TRUE(arrived[1][0].toStringList().isEmpty());
}

// Answered once its addresses are taken: the window lists them after that, and however long
// it takes, the second start has ended by then.
TEST_F(SecondStartTest, EndsOnceItsAddressesAreTakenBeforeTheyAreListed)
{
    InstanceChannel running(m_folder);
    ASSERT_EQ(running.claim({}), InstanceChannel::Role::First);
    QProcess program;
    bool endedBeforeListing = false;
    QObject::connect(&running, &InstanceChannel::addressesArrived, &running, [&] {
        // Listing holds the window's events: no answer could go out from here on.
        endedBeforeListing = program.waitForFinished(30000);
    });
    QSignalSpy arrived(&running, &InstanceChannel::addressesArrived);

    start(program, manyAddresses(3000));
    ASSERT_TRUE(arrived.wait(30000));
    EXPECT_EQ(arrived[0][0].toStringList().size(), 3000);
    EXPECT_TRUE(endedBeforeListing) << "the second start waited for the listing";
    EXPECT_EQ(program.exitCode(), 0);
}

TEST_F(SecondStartTest, ATerminatedProgramShutsDownAsItsCloseButtonDoes)
{
    QTemporaryDir home;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TARVIK_PROGRAM_DIR "/tarvik"), {});
    ASSERT_TRUE(program.waitForStarted());
    ASSERT_TRUE(windowAnswers());

    program.terminate();
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

// The running window as its own process, in a home of its own.
class RunningWindowTest : public SecondStartTest {
protected:
    void SetUp() override
    {
        SecondStartTest::SetUp();
        ASSERT_TRUE(m_home.isValid());
        // No clipboard agent: it would outlive a window that died.
        QSettings(
            m_home.filePath(QStringLiteral("config/Quillon Tarvik/Settings.conf")), QSettings::IniFormat)
            .setValue(QStringLiteral("URL Mon"), QStringLiteral("False"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        m_window.setProcessEnvironment(env);
        m_window.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_window.start(QStringLiteral(TARVIK_PROGRAM_DIR "/tarvik"), {});
        ASSERT_TRUE(m_window.waitForStarted());
        ASSERT_TRUE(windowAnswers());
    }

    void TearDown() override
    {
        if (m_window.state() != QProcess::NotRunning) {
            m_window.kill();
            m_window.waitForFinished();
        }
    }

    QString channelPath() const { return m_folder + QStringLiteral("/name-Tarvik"); }

    // A second start from outside the test's event loop, as a shell runs it.
    int secondStart(const QStringList& arguments, int timeoutMs = 30000)
    {
        QProcess program;
        program.setProcessEnvironment(m_window.processEnvironment());
        program.start(QStringLiteral(TARVIK_PROGRAM_DIR "/tarvik"), arguments);
        EXPECT_TRUE(program.waitForStarted());
        EXPECT_TRUE(program.waitForFinished(timeoutMs)) << "the second start did not end";
        return program.exitCode();
    }

    // The window ends by its shutdown, as for a logout, also in the middle of adding.
    void expectOrderlyEnd()
    {
        ASSERT_EQ(m_window.state(), QProcess::Running) << "the window died";
        m_window.terminate();
        ASSERT_TRUE(m_window.waitForFinished(3000)) << "the window did not end in time";
        EXPECT_EQ(m_window.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_window.exitCode(), 0);
    }

    QTemporaryDir m_home;
    QProcess m_window;
};

TEST_F(RunningWindowTest, ThousandsOfAddressesHandedOverAreTakenAndTheWindowGoesOn)
{
    EXPECT_EQ(secondStart(manyAddresses(3000)), 0);
    // Still the one window: a start with nothing to add is answered by it.
    EXPECT_EQ(secondStart({}), 0);
    expectOrderlyEnd();
}

TEST_F(RunningWindowTest, ASenderThatHangsUpRightAfterItsTextLeavesTheWindowRunning)
{
    const QByteArray frame = platform::mailboxframe::frame(manyAddresses(3000).join(QLatin1Char('\n')));
    for (int hangUpAfterMs : { 0, 50, 1000 }) {
        QLocalSocket sender;
        sender.connectToServer(channelPath());
        ASSERT_TRUE(sender.waitForConnected(2000));
        sender.write(frame);
        while (sender.bytesToWrite() > 0)
            ASSERT_TRUE(sender.waitForBytesWritten(2000));
        if (hangUpAfterMs > 0)
            sender.waitForReadyRead(hangUpAfterMs);
        sender.abort();
    }
    EXPECT_EQ(secondStart({ QStringLiteral("http://www.youtube.com/watch?v=last") }), 0);
    expectOrderlyEnd();
}

TEST_F(SecondStartTest, OnlyTheFirstOfTwoChannelsIsTheWindow)
{
    InstanceChannel first(m_folder);
    ASSERT_EQ(first.claim({}), InstanceChannel::Role::First);
    // A live window is never displaced; with nobody answering in this thread, the start goes on alone.
    InstanceChannel second(m_folder);
    EXPECT_EQ(second.claim({}, std::chrono::milliseconds(200)), InstanceChannel::Role::Alone);
}

} // namespace
