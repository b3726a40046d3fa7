/*
 * Runs mailbox receivers and senders against each other, many of them in separate processes, to
 * check how a text is handed over through a socket in a folder that belongs to the user alone. The
 * fixture points XDG_RUNTIME_DIR at a temporary folder before a peer starts, so both ends find the
 * same mailbox folder. A receiver inside the test process answers only while the test's event loop
 * runs; tests with such a receiver therefore wait in ways that keep the loop going. Where the
 * receiver is a peer, the test itself may block in sendToMailbox.
 */
#include "platform/MailboxAddress.h"
#include "platform/MailboxFolder.h"
#include "platform/MailboxReceiver.h"
#include "platform/MailboxSender.h"
#include "tests/platform/PeerProcess.h"
#include "tests/support/SharedPlace.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using platform::MailboxAddress;
using platform::MailboxReceiver;
using ::testing::ElementsAre;
using ::testing::SizeIs;

namespace {

// The same number that nobodyPeer hands to setpriv. chown takes a bare number, so no account of
// that ID has to exist.
constexpr uid_t NobodyId = 65534;

// Uses lstat, so a symbolic link is reported as itself and not as its target. A path that does not
// exist gives 0, which would pass a test for absent permission bits; the socket test therefore
// checks the file type first.
mode_t modeOf(const QString& path)
{
    struct stat st { };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

// Every test has a runtime folder of its own, as a login session gives one.
class MailboxTest : public ::testing::Test {
protected:
    // Done in the constructor, so a derived fixture can have a SetUp of its own without having to
    // call this one.
    MailboxTest()
    {
        m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        ::chmod(QFile::encodeName(m_runtime.path()).constData(), 0700);
        // The variable holds for the whole process and is inherited by the peers, so it must be
        // set before one of them starts.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }
    // Runs before the members are destroyed, so the variable no longer names the temporary folder
    // when that is removed. It also undoes the unsetting in the test without a runtime folder.
    ~MailboxTest() override { qputenv("XDG_RUNTIME_DIR", m_oldRuntime); }

    // Only the expected path; the folder itself is made by the code under test.
    QString folder() const { return m_runtime.filePath(QStringLiteral("tarvik")); }
    // The prefix is a command that starts the peer, such as setpriv in nobodyPeer; by default the
    // peer is run directly.
    std::unique_ptr<PeerProcess> peer(QStringList prefix = {})
    {
        return std::make_unique<PeerProcess>(QStringLiteral(TARVIK_MAILBOX_PEER), std::move(prefix));
    }
    // A peer listening at where ("fresh", "handle:N", "name:TEXT"); its handle.
    std::optional<qint32> startReceivingPeer(PeerProcess& p, const QString& where, int holdMs = 0)
    {
        // The folder "-" makes the peer use the user's mailbox folder, the one that the test's own
        // calls use by default.
        p.start({ QStringLiteral("receive"), QStringLiteral("-"), where, QString::number(holdMs) });
        // The peer prints this line once its socket listens, so a caller can send as soon as this
        // returns. A peer that was refused prints another line and gives no handle.
        const QString line = p.waitForLine(QStringLiteral("listening "));
        if (line.isEmpty())
            return std::nullopt;
        // "listening " has 10 characters, so "listening 42" leaves "42".
        return platform::parseHandle(line.mid(10));
    }

    QTemporaryDir m_runtime;
    QByteArray m_oldRuntime;
};

// The text is UTF-16 so that the table can hold digits outside ASCII.
struct HandleCase {
    const char16_t* text;
    std::optional<qint32> expected;
};

// The limits are tried on both sides. 4294967296 is 2 to the power of 32: cut down to 32 bits it
// would pass as handle 0 instead of being refused.
const HandleCase handleCases[] = {
    { u"0", 0 }, { u"42", 42 }, { u"+7", 7 }, { u"-1", -1 },
    { u"2147483647", std::numeric_limits<qint32>::max() },
    { u"-2147483648", std::numeric_limits<qint32>::min() }, { u"2147483648", std::nullopt },
    { u"-2147483649", std::nullopt }, { u"4294967296", std::nullopt },
    { u"99999999999999999999999", std::nullopt }, { u"", std::nullopt }, { u"-", std::nullopt },
    { u" 5", std::nullopt }, { u"5 ", std::nullopt }, { u"0x10", std::nullopt }, { u"1e3", std::nullopt },
    { u"\uff11\uff12", std::nullopt }, // full-width digits
};

TEST(MailboxHandle, parsesDecimalNumbersWithin32Bits)
{
    for (const HandleCase& c : handleCases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        // Compared as optionals, so a refused text is not taken for the handle 0.
        EXPECT_EQ(platform::parseHandle(text), c.expected);
    }
}

TEST(MailboxAddress, namesStayInsideTheFolderAndApart)
{
    // Chosen to collide or to escape: steps out of the folder, a slash beside its own
    // percent-encoded form, two names that differ only in case, bare digits, and the empty name.
    const QStringList names { QStringLiteral("Tarvik Clipboard"), QStringLiteral("../../etc/x"),
        QStringLiteral(".."), QStringLiteral("a/b"), QStringLiteral("a%2Fb"), QStringLiteral("123"),
        QStringLiteral("Tarvik"), QStringLiteral("tarvik"), QString() };
    QStringList files;
    for (const QString& name : names) {
        const QString file = MailboxAddress::fromName(name).fileName();
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(file.contains(u'/'));
        EXPECT_NE(file, QStringLiteral(".."));
        EXPECT_FALSE(file.isEmpty());
        files << file;
    }
    // The name "123" is in the list as well, so a handle and a name of the same digits must get
    // different files.
    files << MailboxAddress::fromHandle(123).fileName();
    files.removeDuplicates();
    // Nine names and one handle must leave ten different files; a single collision makes the list
    // shorter.
    EXPECT_EQ(files.size(), names.size() + 1);
}

TEST_F(MailboxTest, theFolderIsMadeForTheUserAlone)
{
    const std::optional<QString> made = platform::userMailboxFolder();
    ASSERT_TRUE(made);
    EXPECT_EQ(*made, folder());
    // The type is checked apart, because the mask 0777 below drops it.
    EXPECT_TRUE(S_ISDIR(modeOf(folder())));
    EXPECT_EQ(modeOf(folder()) & 0777, 0700u);
}

// Without a runtime folder the mailboxes go where no other user can claim the name first, as
// one could in the shared temporary folder.
TEST_F(MailboxTest, withoutARuntimeFolderTheUsersCacheFolderServes)
{
    qunsetenv("XDG_RUNTIME_DIR");
    const QByteArray oldTmp = qgetenv("TMPDIR");
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    const QString tmp = m_runtime.filePath(QStringLiteral("tmp"));
    // Neither this folder nor its parent exists yet, so both have to be made along with the
    // mailbox folder.
    const QString cache = m_runtime.filePath(QStringLiteral("home/.cache"));
    ASSERT_TRUE(QDir().mkpath(tmp));
    // Taken by someone else where the name in the shared folder would be.
    ASSERT_EQ(
        ::mkdir(
            QFile::encodeName(tmp + QStringLiteral("/tarvik-") + QString::number(::geteuid())).constData(),
            0755),
        0);
    qputenv("TMPDIR", QFile::encodeName(tmp));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
    // The user's real folders, as the program sees them (here the test's own).
    QStandardPaths::setTestModeEnabled(false);
    const std::optional<QString> made = platform::userMailboxFolder();
    // Must listen while the changed environment is in force, since it finds its folder through it.
    MailboxReceiver receiver;
    const auto listening = receiver.listenOnFreshHandle();
    QStandardPaths::setTestModeEnabled(true);
    // The environment is restored before the first check of the results: a fatal failure returns
    // at once and would leave the changed values to the tests that follow.
    qputenv("TMPDIR", oldTmp);
    qputenv("XDG_CACHE_HOME", oldCache);
    ASSERT_TRUE(made);
    EXPECT_EQ(*made, cache + QStringLiteral("/tarvik-mailbox"));
    EXPECT_EQ(modeOf(*made) & 0777, 0700u);
    EXPECT_EQ(listening, MailboxReceiver::ListenResult::Listening);
    EXPECT_TRUE(receiver.socketPath().startsWith(*made));
}

TEST_F(MailboxTest, anUnsafeFolderIsNotUsed)
{
    // The mode given to mkdir is cut by the umask, so chmod sets the exact one afterwards. With
    // 0755 others can look in but not write, and that is already too open.
    const QString open = m_runtime.filePath(QStringLiteral("open"));
    ASSERT_EQ(::mkdir(QFile::encodeName(open).constData(), 0700), 0);
    ::chmod(QFile::encodeName(open).constData(), 0755);
    EXPECT_FALSE(platform::privateFolder(open));

    // The target has the right owner and mode, so the link is the only thing that can be refused.
    const QString target = m_runtime.filePath(QStringLiteral("target"));
    const QString link = m_runtime.filePath(QStringLiteral("link"));
    ASSERT_EQ(::mkdir(QFile::encodeName(target).constData(), 0700), 0);
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_FALSE(platform::privateFolder(link));

    // A file where the folder should be is no folder either.
    const QString file = m_runtime.filePath(QStringLiteral("file"));
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_FALSE(platform::privateFolder(file));

    // Both ends must turn the folder down: a receiver does not listen in it, and a sender does not
    // look for a socket there.
    MailboxReceiver receiver(open);
    EXPECT_EQ(receiver.listenOnFreshHandle(), MailboxReceiver::ListenResult::Failed);
    EXPECT_FALSE(platform::sendToMailbox(MailboxAddress::fromHandle(1), QStringLiteral("x"), 1s, open));
}

TEST_F(MailboxTest, aFolderOfAnotherUserIsNotUsed)
{
    ASSERT_EQ(::geteuid(), 0u) << "needs root to give a folder away";
    const QString theirs = m_runtime.filePath(QStringLiteral("theirs"));
    // The mode is the right one, so the owner alone is left as the reason to refuse the folder.
    ASSERT_EQ(::mkdir(QFile::encodeName(theirs).constData(), 0700), 0);
    ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), NobodyId, NobodyId), 0);
    EXPECT_FALSE(platform::privateFolder(theirs));
}

TEST_F(MailboxTest, socketAndLockFilesAreTheUsersAlone)
{
    MailboxReceiver receiver;
    ASSERT_EQ(receiver.listen(MailboxAddress::fromName(QStringLiteral("Tarvik Clipboard"))),
        MailboxReceiver::ListenResult::Listening);
    const QString socket = receiver.socketPath();
    EXPECT_EQ(QFileInfo(socket).absolutePath(), folder());
    // Comes before the mode check, which a missing socket would pass with its mode of 0.
    EXPECT_TRUE(S_ISSOCK(modeOf(socket)));
    // Only the bits of the group and of others matter here; the lock file below must have exactly
    // 0600.
    EXPECT_EQ(modeOf(socket) & 077, 0u);
    EXPECT_EQ(modeOf(socket + QStringLiteral(".lock")) & 0777, 0600u);
    EXPECT_EQ(QFileInfo(socket).ownerId(), ::geteuid());

    // Closing removes the lock file along with the socket, so an orderly end leaves nothing to
    // take over.
    receiver.close();
    EXPECT_FALSE(QFileInfo::exists(socket));
    EXPECT_FALSE(QFileInfo::exists(socket + QStringLiteral(".lock")));
}

TEST_F(MailboxTest, freshHandlesArePositiveAndDistinct)
{
    MailboxReceiver first;
    MailboxReceiver second;
    // Both receivers are alive at the same time, which is when two equal handles would do harm.
    ASSERT_EQ(first.listenOnFreshHandle(), MailboxReceiver::ListenResult::Listening);
    ASSERT_EQ(second.listenOnFreshHandle(), MailboxReceiver::ListenResult::Listening);
    // parseHandle accepts zero and negative numbers too, but a fresh handle is always expected to
    // be above zero.
    EXPECT_GT(first.handle(), 0);
    EXPECT_GT(second.handle(), 0);
    EXPECT_NE(first.handle(), second.handle());
}

TEST_F(MailboxTest, aTextSentToAHandleArrivesWhole)
{
    MailboxReceiver receiver;
    ASSERT_EQ(receiver.listenOnFreshHandle(), MailboxReceiver::ListenResult::Listening);
    QStringList received;
    QObject::connect(
        &receiver, &MailboxReceiver::textReceived, &receiver, [&](const QString& text) { received << text; });

    // The line end shows that a text does not stop at one, the empty text must count as a delivery
    // too, and the last one of 1048576 bytes is far more than one small read.
    const QStringList texts { QStringLiteral("http://www.youtube.com/watch?v=abc"),
        QStringLiteral("line one\nline two\ttab \u00fc\u20ac\U0001F600"), QString(),
        QString(1024 * 1024, u'x') };
    for (const QString& text : texts) {
        auto sender = peer();
        // The text goes in on standard input: a megabyte is more than one argument may hold.
        sender->start({ QStringLiteral("send"), QStringLiteral("-"),
            QStringLiteral("handle:") + QString::number(receiver.handle()), QStringLiteral("-"),
            QStringLiteral("5000") });
        sender->process().write(text.toUtf8());
        // The peer reads its input to the end before it sends, so without this it would wait
        // forever.
        sender->process().closeWriteChannel();
        const qsizetype before = received.size();
        // The growing list is what shows an arrival; the empty text could not be told from no text
        // by its content.
        ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() > before; }, 10000));
        EXPECT_EQ(sender->waitForExit(), 0);
        EXPECT_EQ(received.back(), text);
    }
    // Exactly one entry for each text, so none was handed on twice.
    EXPECT_THAT(received, SizeIs(texts.size()));
}

TEST_F(MailboxTest, theSenderWaitsUntilTheTextIsHandledButNotForever)
{
    auto receiving = peer();
    // The peer holds each text for 800 ms before it is acknowledged.
    const std::optional<qint32> handle = startReceivingPeer(*receiving, QStringLiteral("fresh"), 800);
    ASSERT_TRUE(handle);
    const auto address = MailboxAddress::fromHandle(*handle);

    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(platform::sendToMailbox(address, QStringLiteral("late"), 100ms));
    // The sender returned before the hold could end, so it was its own limit of 100 ms that
    // released it.
    EXPECT_LT(clock.elapsed(), 800);
    // The text is handled although its sender has given up: a failed send does not mean that
    // nothing arrived.
    EXPECT_FALSE(receiving->waitForLine(QStringLiteral("text late")).isEmpty());

    // Not answered before its handler is through.
    clock.restart();
    // The peer may still be holding the first text, so this can take up to about two holds, or
    // 1600 ms; the limit of 10 s leaves ample room.
    EXPECT_TRUE(platform::sendToMailbox(address, QStringLiteral("waited"), 10s));
    // A little under the hold of 800 ms, to allow for inexact timers.
    EXPECT_GE(clock.elapsed(), 700);
}

// Handlers that let events through, while senders give up waiting or hang up at once:
// the text is still handled whole, and nothing is touched of a socket that is gone.
TEST_F(MailboxTest, aHandlerThatLetsEventsThroughOutlivesItsSender)
{
    for (const auto acknowledge :
        { MailboxReceiver::Acknowledge::AfterHandling, MailboxReceiver::Acknowledge::OnArrival }) {
        const bool onArrival = acknowledge == MailboxReceiver::Acknowledge::OnArrival;
        SCOPED_TRACE(onArrival ? "acknowledged on arrival" : "acknowledged after handling");
        MailboxReceiver receiver({}, nullptr, acknowledge);
        ASSERT_EQ(receiver.listenOnFreshHandle(), MailboxReceiver::ListenResult::Listening);
        // Declared before the handler, which captures it by reference and looks at whichever
        // sender the loop below has started last.
        std::unique_ptr<PeerProcess> sender;
        QStringList received;
        bool senderEndedDuringHandling = false;
        QObject::connect(&receiver, &MailboxReceiver::textReceived, &receiver, [&](const QString& text) {
            received << text;
            // Long enough for the sender to give up on its 300 ms.
            senderEndedDuringHandling
                = QTest::qWaitFor([&] { return sender->process().state() == QProcess::NotRunning; }, 3000);
            // Some more turns of the event loop inside the handler, so that the end of the
            // sender's connection is noticed while the text is still being handled.
            QTest::qWait(50);
        });
        for (int i = 0; i < 3; ++i) {
            sender = peer();
            sender->start({ QStringLiteral("send"), QStringLiteral("-"),
                QStringLiteral("handle:") + QString::number(receiver.handle()),
                QStringLiteral("text %1").arg(i), QStringLiteral("300") });
            // The handler adds the text first and then runs a loop of its own inside this one.
            // This wait can return only after the handler is through, so the flag checked next is
            // already set.
            ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == i + 1; }, 5000));
            EXPECT_TRUE(senderEndedDuringHandling);
            // Released unanswered after handling, answered at once on arrival.
            EXPECT_EQ(sender->waitForExit(), onArrival ? 0 : 1);
        }
        // Each text once and in order, although every handler let other events in.
        EXPECT_EQ(received,
            (QStringList { QStringLiteral("text 0"), QStringLiteral("text 1"), QStringLiteral("text 2") }));
    }
}

TEST_F(MailboxTest, nobodyListeningIsNoDelivery)
{
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(platform::sendToMailbox(MailboxAddress::fromHandle(12345), QStringLiteral("x"), 5s));
    EXPECT_FALSE(
        platform::sendToMailbox(MailboxAddress::fromName(QStringLiteral("nobody")), QStringLiteral("x"), 5s));
    // Each call had 5 s. Ending both within 2 s shows that a missing receiver is noticed at once
    // and not by running out of time.
    EXPECT_LT(clock.elapsed(), 2000);
}

TEST_F(MailboxTest, aSocketLeftByACrashIsTakenOver)
{
    const QString name = QStringLiteral("name:Tarvik Clipboard");
    auto crashed = peer();
    ASSERT_TRUE(startReceivingPeer(*crashed, name));
    // A killed process cannot clean up, unlike one that closes its receiver.
    crashed->kill();
    const auto address = MailboxAddress::fromName(QStringLiteral("Tarvik Clipboard"));
    // Makes sure that there is something to take over; without the leftover socket the test would
    // pass without showing anything.
    ASSERT_TRUE(QFileInfo::exists(QDir(folder()).filePath(address.fileName())));

    MailboxReceiver receiver;
    ASSERT_EQ(receiver.listen(address), MailboxReceiver::ListenResult::Listening);
    QSignalSpy spy(&receiver, &MailboxReceiver::textReceived);
    // A delivery from another process shows that the path leads to the new receiver and no longer
    // to the dead socket.
    auto sender = peer();
    sender->start({ QStringLiteral("send"), QStringLiteral("-"), name, QStringLiteral("hello"),
        QStringLiteral("5000") });
    ASSERT_TRUE(spy.wait(10000));
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("hello"));
    EXPECT_EQ(sender->waitForExit(), 0);
}

TEST_F(MailboxTest, aLiveReceiverIsNeverDisplaced)
{
    auto live = peer();
    ASSERT_TRUE(startReceivingPeer(*live, QStringLiteral("name:shared")));
    const auto address = MailboxAddress::fromName(QStringLiteral("shared"));

    MailboxReceiver second;
    // Taken and not Failed: a caller can tell that someone else is listening from a mailbox that
    // cannot be used.
    EXPECT_EQ(second.listen(address), MailboxReceiver::ListenResult::Taken);
    EXPECT_FALSE(second.isListening());

    // Sent after the refused attempt, which must not have removed or replaced the live receiver's
    // socket.
    EXPECT_TRUE(platform::sendToMailbox(address, QStringLiteral("still there"), 5s));
    // The peer prints texts percent-encoded, so the space comes back as %20.
    EXPECT_FALSE(live->waitForLine(QStringLiteral("text still%20there")).isEmpty());
}

TEST_F(MailboxTest, startsAtOnceLeaveExactlyOneReceiver)
{
    // Holds every peer until the end of the test. If the winner went away early, a late starter
    // could rightly listen and the count would be wrong.
    std::vector<std::unique_ptr<PeerProcess>> peers;
    for (int i = 0; i < 5; ++i) {
        peers.push_back(peer());
        peers.back()->start({ QStringLiteral("receive"), QStringLiteral("-"), QStringLiteral("name:race") });
    }
    int listening = 0;
    int taken = 0;
    for (auto& p : peers) {
        const QString line = p->waitForLine(QString());
        // Each comparison adds 0 or 1. A peer that printed "failed" counts in neither sum, so the
        // two expectations together rule it out.
        listening += line.startsWith(QStringLiteral("listening"));
        taken += line == QStringLiteral("taken");
    }
    EXPECT_EQ(listening, 1);
    EXPECT_EQ(taken, 4);
}

struct BrokenFrame {
    const char* name;
    const char* announced; // the size in the header
    const char* bytes; // what follows it, and then nothing more
    int exitStatus; // the peer's: 3 refused at once, 1 left waiting
};

// How long a sender left waiting waits before it takes the silence as the answer.
constexpr auto LeftWaitingFor = 2s;

TEST_F(MailboxTest, aBrokenOrOversizedTextIsDroppedAndTheMailboxGoesOn)
{
    // The size goes out as four bytes, highest first: 16777217 is one more than 16 MiB and is sent
    // as 01 00 00 01. The last frame announces 100 bytes and brings 23, so the receiver goes on
    // waiting for the other 77.
    const BrokenFrame frames[] = {
        // Refused from the header on, before anything is kept.
        { "a gigabyte announced", "1073741824", "http://www.youtube.com/", 3 },
        { "just over the limit", "16777217", "x", 3 },
        // Waited for, and never handed on.
        { "cut short", "100", "http://www.youtube.com/", 1 },
    };
    MailboxReceiver receiver;
    ASSERT_EQ(receiver.listenOnFreshHandle(), MailboxReceiver::ListenResult::Listening);
    QStringList received;
    QObject::connect(
        &receiver, &MailboxReceiver::textReceived, &receiver, [&](const QString& text) { received << text; });

    for (const BrokenFrame& frame : frames) {
        SCOPED_TRACE(frame.name);
        auto sender = peer();
        // A refusal is waited for until it comes; only silence needs a time.
        QStringList arguments { QStringLiteral("raw-send-header"), receiver.socketPath(),
            QString::fromLatin1(frame.announced), QString::fromLatin1(frame.bytes) };
        // Without this argument the peer waits with no limit, which suits a refusal, since the
        // close ends it. The frame that is cut short gets no answer and would keep the peer
        // forever.
        if (frame.exitStatus == 1)
            arguments << QString::number(std::chrono::milliseconds(LeftWaitingFor).count());
        sender->start(arguments);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return sender->process().state() == QProcess::NotRunning; }, 10000));
        EXPECT_EQ(sender->waitForExit(), frame.exitStatus);
    }
    // Checked once all three frames are through: neither a refused text nor the part of one may be
    // handed on.
    EXPECT_THAT(received, ::testing::IsEmpty());

    // A sound text through the same socket shows that the receiver still listens and that the 23
    // stray bytes did not mix with it.
    auto sender = peer();
    sender->start({ QStringLiteral("raw-send"), receiver.socketPath(), QStringLiteral("after them") });
    ASSERT_TRUE(QTest::qWaitFor([&] { return sender->process().state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(sender->waitForExit(), 0);
    EXPECT_THAT(received, ElementsAre(QStringLiteral("after them")));
}

// The peer is run as nobody, which needs root.
class MailboxOtherUserTest : public MailboxTest {
protected:
    // The base fixture's constructor has already made the runtime folder. A fatal failure here
    // keeps the test's body from running.
    void SetUp() override
    {
        ASSERT_EQ(::geteuid(), 0u) << "needs root to run a peer as another user";
        // The build may lie where nobody cannot go (root's home): nobody runs a copy.
        QString why;
        m_shared = sharedplace::makeFolder(&why);
        ASSERT_TRUE(m_shared) << "cannot run a peer as another user: " << why.toStdString();
        m_peerCopy = sharedplace::copyProgram(QStringLiteral(TARVIK_MAILBOX_PEER), m_shared->path(), &why);
        ASSERT_FALSE(m_peerCopy.isEmpty()) << why.toStdString();
        // Asks about the folder that contains the runtime folder; the runtime folder itself is
        // opened by each test as far as it needs.
        ASSERT_TRUE(sharedplace::reachableByOthers(QFileInfo(m_runtime.path()).path(), &why))
            << "the test's runtime folder is out of another user's reach: " << why.toStdString();
    }
    // User and group are both changed and the supplementary groups dropped, so that none of root's
    // groups stays with the peer. The "--" ends setpriv's own options.
    std::unique_ptr<PeerProcess> nobodyPeer()
    {
        return std::make_unique<PeerProcess>(m_peerCopy,
            QStringList { QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"), QStringLiteral("--") });
    }

    // Owns the folder that holds the program's copy, so it has to live as long as a peer may be
    // started from it.
    std::unique_ptr<QTemporaryDir> m_shared;
    QString m_peerCopy;
    static void setMode(const QString& path, mode_t mode)
    {
        ::chmod(QFile::encodeName(path).constData(), mode);
    }
};

TEST_F(MailboxOtherUserTest, aSenderOfAnotherUserIsRefused)
{
    MailboxReceiver receiver;
    ASSERT_EQ(receiver.listenOnFreshHandle(), MailboxReceiver::ListenResult::Listening);
    QStringList received;
    QObject::connect(
        &receiver, &MailboxReceiver::textReceived, &receiver, [&](const QString& text) { received << text; });
    // Opened up, so that only the peer check stands in the way.
    setMode(m_runtime.path(), 0711);
    // 0711 lets others pass through to a path they know without listing the folder. Connecting
    // also needs write permission on the socket, which the next line gives.
    setMode(folder(), 0711);
    setMode(receiver.socketPath(), 0777);

    auto stranger = nobodyPeer();
    stranger->start({ QStringLiteral("raw-send"), receiver.socketPath(), QStringLiteral("from nobody") });
    // The test's own loop must run for the receiver to answer or refuse.
    EXPECT_TRUE(QTest::qWaitFor([&] { return stranger->process().state() == QProcess::NotRunning; }, 10000));
    // Closed on it unanswered.
    EXPECT_EQ(stranger->waitForExit(), 3);

    // The same bytes from the user's own process are taken: the refusal was the peer's user.
    auto own = peer();
    own->start({ QStringLiteral("raw-send"), receiver.socketPath(), QStringLiteral("from root") });
    ASSERT_TRUE(QTest::qWaitFor([&] { return own->process().state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(own->waitForExit(), 0);
    // Only the second text is there, so the stranger's was not merely left unanswered but never
    // handed on.
    EXPECT_THAT(received, ElementsAre(QStringLiteral("from root")));
}

TEST_F(MailboxOtherUserTest, aReceiverOfAnotherUserIsNotSentTo)
{
    // Makes the mailbox folder beforehand, so that it exists when its mode is changed and the
    // stranger puts a socket into it.
    ASSERT_TRUE(platform::userMailboxFolder());
    // A socket planted by another user where a handle's socket would be.
    setMode(m_runtime.path(), 0711);
    // Open for writing just long enough for the stranger to bind its socket.
    setMode(folder(), 0777);
    // The very file name that a sender to handle 777 looks for.
    const QString planted = QDir(folder()).filePath(MailboxAddress::fromHandle(777).fileName());
    auto stranger = nobodyPeer();
    stranger->start({ QStringLiteral("raw-listen"), planted });
    // The folder may be closed again only after the socket is bound, which this line from the peer
    // confirms.
    ASSERT_FALSE(stranger->waitForLine(QStringLiteral("listening")).isEmpty());
    // Back to the private mode: otherwise the folder itself would be refused, and the owner of the
    // socket would never come into it.
    setMode(folder(), 0700);

    EXPECT_FALSE(platform::sendToMailbox(MailboxAddress::fromHandle(777), QStringLiteral("secret"), 2s));
    // A failed send alone would prove little, as this peer never acknowledges anything. It prints
    // the count only after it has accepted a connection, so 0 means that the sender did connect
    // and left without writing even the header.
    EXPECT_EQ(stranger->waitForLine(QStringLiteral("bytes")), QStringLiteral("bytes 0"));
}

} // namespace
