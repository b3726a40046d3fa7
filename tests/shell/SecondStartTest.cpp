// A second start of the real program hands its addresses to the window that
// runs, through the user's mailbox, and ends.

#include "shell/InstanceChannel.h"

#include <QFile>
#include <QProcess>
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
    int startProgram(const QStringList& arguments)
    {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // In a sanitizer build, Qt's own caches that outlive the program are not the program's leaks.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(TARVIK_PROGRAM_DIR "/tarvik"), arguments);
        EXPECT_TRUE(program.waitForStarted());
        // The running window answers from this test's event loop.
        QSignalSpy finished(&program, &QProcess::finished);
        EXPECT_TRUE(finished.wait(20000)) << "the second start did not end";
        return program.exitCode();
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
    // Up once it holds the window's mailbox.
    const QString channel = m_folder + QStringLiteral("/name-Tarvik");
    for (int i = 0; i < 200 && !QFile::exists(channel); ++i)
        QTest::qWait(25);
    ASSERT_TRUE(QFile::exists(channel));

    program.terminate();
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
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
