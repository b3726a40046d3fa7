// The grid as a screen reader gets it on a Linux desktop: the grid runs in a program of
// its own on a private X display, with Qt's AT-SPI bridge, and the test reads it over
// the accessibility bus as a reader does, on a session bus of the test's own.
//
// Run with --show-grid, this program is that grid: a list of three items (Complete, 22,
// Waiting), which takes "status ID TEXT" and "focus ROW COLUMN" on standard input and
// says "ready" once shown.

#include "listview/DownloadGrid.h"
#include "listview/DownloadListController.h"
#include "platform/MessagePump.h"
#include "queue/DownloadList.h"
#include "queue/ListGrid.h"
#include "shell/MessageBoxPrompt.h"
#include "tests/support/SessionBus.h"
#include "tests/support/XvfbDisplay.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <string>
#include <unistd.h>

// Texts in a failure read as text.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using Column = ListGrid::Column;

// The child's half of the test. What it prints on standard output is the protocol that answer()
// reads: "ready" once, then one "done" for each line of input. It returns 1 if the window never
// gets shown and active, otherwise the event loop's exit code.
int showGrid(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Grid for a reader"));
    DownloadList list;
    MessageBoxPrompt prompt(&window, QStringLiteral("Tarvik"));
    // Nobody sits at this display to press a button, so no box may open and hold up the event
    // loop.
    prompt.setShowing(false);
    MessagePump pump(std::chrono::microseconds(0), 1);
    DownloadListController view(list, prompt, pump, &window);
    window.resize(630, 260);
    view.grid()->setGeometry(10, 10, 610, 240);
    view.FormatDownloadGrid(true);
    list.AddItem("http://www.putfile.com/a", "a.flv", "Complete", "1 KB");
    list.AddItem("http://www.putfile.com/b", "b.flv", "22", "2 MB");
    list.AddItem("http://www.putfile.com/c", "c.flv", "Waiting", "????");
    view.FillDownloadGrid();
    window.show();
    // The keyboard's focus, which the reader follows, is only in an active window.
    window.activateWindow();
    // "ready" waits for both states, so the test never asks about a window that cannot hold the
    // focus yet. On a failure the program ends without the word, and SetUp() fails on the empty
    // answer.
    if (!QTest::qWaitForWindowExposed(&window) || !QTest::qWaitForWindowActive(&window))
        return 1;

    // Commands arrive through the event loop, because the same loop has to stay free to repaint
    // and to answer the reader's calls on the bus.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &window, [&] {
        std::string line;
        // One activation reads one line. The sender waits for "done" before it writes the next, so
        // no second line is left in the stream's buffer, where the notifier would not see it. The
        // end of input, which TearDown() causes, quits the program.
        if (!std::getline(std::cin, line)) {
            app.quit();
            return;
        }
        const QStringList words = QString::fromStdString(line).split(QLatin1Char(' '));
        // IDs on the command line count from 1 and the list's positions from 0: "status 2 23"
        // writes "23" to position 1, b.flv. Joining the words from the third on gives a text with
        // spaces back whole.
        if (words.size() >= 3 && words[0] == QLatin1String("status")) {
            // As the runner does: the list's item is written, and its cell follows.
            list.setStatus(words[1].toInt() - 1, words.mid(2).join(QLatin1Char(' ')).toStdString());
        } else if (words.size() == 3 && words[0] == QLatin1String("focus")) {
            view.grid()->setFocus();
            // Row and column count from 0, unlike the ID above: "focus 1 3" is the second item's
            // cell in column 3. The grid takes the focus first, so that the move happens in a
            // focused widget.
            view.grid()->setCurrentIndex(view.grid()->model()->index(words[1].toInt(), words[2].toInt()));
        }
        std::printf("done\n");
        // Standard output is a pipe here and is buffered in blocks; without the flush the test
        // would wait for a line that is still in this program.
        std::fflush(stdout);
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

// One object on the accessibility bus: its owner's name and its path.
struct Node {
    QString service;
    QString path;
    // Both parts have to match, since two programs may use the same path. This lets the sender of
    // an event be compared with a cell read from the table.
    bool operator==(const Node&) const = default;
};

const char Accessible[] = "org.a11y.atspi.Accessible";

// The events a reader has asked for, as they come.
class EventEar : public QObject {
    Q_OBJECT
public:
    struct Heard {
        QString member;
        QString detail;
        int detail1;
        Node from;
    };
    std::vector<Heard> heard;

public slots:
    void hear(const QDBusMessage& message)
    {
        const QVariantList args = message.arguments();
        // value() gives an empty variant for an argument that is absent, so a short message is
        // recorded with an empty detail or 0. The sender's bus name and path become the node that
        // the event is about.
        heard.push_back({ message.member(), args.value(0).toString(), args.value(1).toInt(),
            { message.service(), message.path() } });
    }
};

class GridScreenReaderTest : public ::testing::Test {
protected:
    // The order matters: display and session bus first, then the accessibility bus, then the
    // requests for events, and the grid last, so that it starts with its listeners in place. A
    // failed assertion skips the test's body, but TearDown() still runs.
    void SetUp() override
    {
        ASSERT_TRUE(m_display.isRunning()) << m_display.error().toStdString();
        ASSERT_FALSE(m_bus.address().isEmpty()) << m_bus.why().toStdString();
        // With a folder given, findExecutable() looks only there and not in PATH.
        ASSERT_FALSE(QStandardPaths::findExecutable(
            QStringLiteral("at-spi-bus-launcher"), { QStringLiteral("/usr/libexec") })
                         .isEmpty())
            << "at-spi-bus-launcher is missing: install the Debian package at-spi2-core "
               "(scripts/install-deps)";
        // The reader's way in: the session bus names the accessibility bus.
        QDBusConnection session = m_bus.connect(QStringLiteral("reader-session"));
        QDBusInterface launcher(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
            QStringLiteral("org.a11y.Bus"), session);
        const QDBusReply<QString> address = launcher.call(QStringLiteral("GetAddress"));
        ASSERT_TRUE(address.isValid()) << address.error().message().toStdString();
        // The connection's name is the key that TearDown() uses to close it.
        m_a11y.emplace(QDBusConnection::connectToBus(address.value(), QStringLiteral("reader-a11y")));
        ASSERT_TRUE(m_a11y->isConnected()) << m_a11y->lastError().message().toStdString();
        // A bridge sends only the events that some reader has asked the registry for.
        for (const char* event : { "object:property-change:accessible-value",
                 "object:property-change:accessible-name", "object:state-changed:focused" }) {
            QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.atspi.Registry"),
                QStringLiteral("/org/a11y/atspi/registry"), QStringLiteral("org.a11y.atspi.Registry"),
                QStringLiteral("RegisterEvent"));
            ask << QString::fromLatin1(event) << QStringList() << QString();
            const QDBusMessage answer = m_a11y->call(ask);
            ASSERT_NE(answer.type(), QDBusMessage::ErrorMessage) << answer.errorMessage().toStdString();
        }
        // No sender or path is given, because the grid's program has not started and has no bus
        // name yet; waitForEvent() sorts the events by path afterwards.
        for (const char* member : { "PropertyChange", "StateChanged" })
            m_a11y->connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                QString::fromLatin1(member), &m_ear, SLOT(hear(QDBusMessage)));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child must meet the test on both sides: the same display, and the same session bus,
        // through which its bridge finds the accessibility bus. The last variable turns the bridge
        // on without a running screen reader having announced itself.
        environment.insert(QStringLiteral("DISPLAY"), m_display.display());
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        m_grid.setProcessEnvironment(environment);
        // The child's errors go straight to the test's own error output, which keeps its standard
        // output free for the protocol.
        m_grid.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The child is this same executable; main() sends it to showGrid() on seeing the flag.
        m_grid.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--show-grid") });
        ASSERT_TRUE(m_grid.waitForStarted(10000));
        ASSERT_EQ(answer(), "ready");
    }

    void TearDown() override
    {
        if (m_grid.state() != QProcess::NotRunning) {
            // Closing the child's input makes its getline() fail, which is its signal to quit. It
            // has five seconds for that before it is killed, and the second wait collects the
            // killed process.
            m_grid.closeWriteChannel();
            if (!m_grid.waitForFinished(5000))
                m_grid.kill();
            m_grid.waitForFinished(5000);
        }
        // Empty when SetUp() stopped before connecting. The name has to be released, or the next
        // test's connectToBus() would get this old connection back instead of one to its own bus.
        if (m_a11y)
            QDBusConnection::disconnectFromBus(QStringLiteral("reader-a11y"));
    }

    // Waits up to 20 seconds for a whole line, in steps of 100 ms. When none comes the result is
    // an empty string, which fails the caller's comparison with "ready" or "done".
    std::string answer()
    {
        QDeadlineTimer deadline(std::chrono::seconds(20));
        while (!m_grid.canReadLine() && !deadline.hasExpired())
            m_grid.waitForReadyRead(100);
        return m_grid.readLine().trimmed().toStdString();
    }
    // Returns once the child has carried out the command, so what follows reads the new state. It
    // returns void because ASSERT_EQ needs that.
    void tell(const std::string& line)
    {
        m_grid.write((line + "\n").c_str());
        ASSERT_EQ(answer(), "done") << line;
    }

    QDBusMessage ask(
        const Node& node, const char* interface, const char* method, const QVariantList& args = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            node.service, node.path, QString::fromLatin1(interface), QString::fromLatin1(method));
        call.setArguments(args);
        // QDBus::Block waits without running the event loop, so hear() is not called meanwhile and
        // m_ear.heard stays as it is during a call.
        return m_a11y->call(call, QDBus::Block, 5000);
    }
    QVariant property(const Node& node, const char* interface, const char* name)
    {
        const QDBusMessage answer = ask(node, "org.freedesktop.DBus.Properties", "Get",
            { QString::fromLatin1(interface), QString::fromLatin1(name) });
        return answer.arguments().value(0).value<QDBusVariant>().variant();
    }
    QString name(const Node& node) { return property(node, Accessible, "Name").toString(); }
    QString roleName(const Node& node)
    {
        return ask(node, Accessible, "GetRoleName").arguments().value(0).toString();
    }
    QStringList interfaces(const Node& node)
    {
        return ask(node, Accessible, "GetInterfaces").arguments().value(0).toStringList();
    }

    static Node readNode(const QVariant& value)
    {
        Node node;
        // The const is needed: on a const QDBusArgument beginStructure() reads, on a non-const one
        // it starts writing. The fields must be taken in the order they were sent, the bus name
        // and then the path.
        const QDBusArgument argument = value.value<QDBusArgument>();
        argument.beginStructure();
        QDBusObjectPath path;
        argument >> node.service >> path;
        argument.endStructure();
        node.path = path.path();
        return node;
    }
    std::vector<Node> children(const Node& node)
    {
        std::vector<Node> found;
        const QDBusMessage answer = ask(node, Accessible, "GetChildren");
        // An object that cannot answer counts as one without children, so findGrid() goes on with
        // the others.
        if (answer.type() == QDBusMessage::ErrorMessage)
            return found;
        // Const for the same reason as in readNode(); the reply is an array of the same pairs of
        // name and path.
        const QDBusArgument list = answer.arguments().value(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            Node child;
            QDBusObjectPath path;
            list.beginStructure();
            list >> child.service >> path;
            list.endStructure();
            child.path = path.path();
            found.push_back(child);
        }
        list.endArray();
        return found;
    }

    // The grid, found as a reader finds it: from the desktop's root, through the program
    // and its window, by its role and name.
    std::optional<Node> findGrid()
    {
        const Node desktop { QStringLiteral("org.a11y.atspi.Registry"),
            QStringLiteral("/org/a11y/atspi/accessible/root") };
        QDeadlineTimer deadline(std::chrono::seconds(20));
        // "ready" speaks of the window, not of the tree on the bus, so the walk starts again from
        // the root every 100 ms until the table turns up or the time is over.
        while (!deadline.hasExpired()) {
            std::vector<Node> level = children(desktop);
            // Goes level by level: depth 0 holds the programs, depth 1 their windows, and the
            // deepest level looked at is depth 4. The limit keeps a large tree from costing
            // endless calls.
            for (int depth = 0; depth < 5 && !level.empty(); ++depth) {
                std::vector<Node> next;
                for (const Node& node : level) {
                    if (roleName(node) == QLatin1String("table")
                        && name(node) == QLatin1String("Download list"))
                        return node;
                    for (const Node& child : children(node))
                        next.push_back(child);
                }
                level = next;
            }
            QTest::qWait(100);
        }
        return std::nullopt;
    }
    Node cellAt(const Node& table, int row, int column)
    {
        return readNode(
            ask(table, "org.a11y.atspi.Table", "GetAccessibleAt", { row, column }).arguments().value(0));
    }

    // Waits for an event of the kind from the node.
    bool waitForEvent(const char* member, const char* detail, const Node& from, int detail1)
    {
        // The whole record is searched each time and nothing is taken out, so an event that came
        // before this call counts too. qWait() runs the event loop, which is what lets hear() add
        // new ones.
        QDeadlineTimer deadline(std::chrono::seconds(10));
        while (!deadline.hasExpired()) {
            for (const EventEar::Heard& event : m_ear.heard)
                if (event.member == QLatin1String(member) && event.detail == QLatin1String(detail)
                    && event.from.path == from.path && event.detail1 == detail1)
                    return true;
            QTest::qWait(50);
        }
        return false;
    }

    // Members are destroyed in reverse order, so the grid's process goes before the bus and the
    // display it uses.
    XvfbDisplay m_display;
    SessionBus m_bus;
    std::optional<QDBusConnection> m_a11y;
    EventEar m_ear;
    QProcess m_grid;
};

} // namespace

TEST_F(GridScreenReaderTest, AReaderHearsTheTransferAsAProgressBarAt22Percent)
{
    const std::optional<Node> table = findGrid();
    ASSERT_TRUE(table) << "no table \"Download list\" on the accessibility bus";

    // Row 1 is the item whose status is the bare number "22"; the cell turns it into the name "22
    // %" and the value 22 in a range from 0 to 100.
    const Node running = cellAt(*table, 1, Column::StatusColumn);
    EXPECT_EQ(roleName(running), QStringLiteral("progress bar"));
    EXPECT_EQ(name(running), QStringLiteral("22 %"));
    EXPECT_TRUE(interfaces(running).contains(QStringLiteral("org.a11y.atspi.Value")));
    EXPECT_EQ(property(running, "org.a11y.atspi.Value", "CurrentValue").toDouble(), 22.0);
    EXPECT_EQ(property(running, "org.a11y.atspi.Value", "MinimumValue").toDouble(), 0.0);
    EXPECT_EQ(property(running, "org.a11y.atspi.Value", "MaximumValue").toDouble(), 100.0);

    // The other states keep their text, as plain cells.
    const Node done = cellAt(*table, 0, Column::StatusColumn);
    EXPECT_EQ(roleName(done), QStringLiteral("cell"));
    EXPECT_EQ(name(done), QStringLiteral("Complete"));
    EXPECT_FALSE(interfaces(done).contains(QStringLiteral("org.a11y.atspi.Value")));
    EXPECT_EQ(name(cellAt(*table, 2, Column::StatusColumn)), QStringLiteral("Waiting"));
    EXPECT_EQ(name(cellAt(*table, 1, Column::FileNameColumn)), QStringLiteral("b.flv"));
}

TEST_F(GridScreenReaderTest, TheBarsNewValueIsToldAndTheFocusLandsOnTheCellTheKeyboardIsOn)
{
    const std::optional<Node> table = findGrid();
    ASSERT_TRUE(table) << "no table \"Download list\" on the accessibility bus";
    // This one node serves to the end of the test: the cell must keep its path while its value,
    // name and role change.
    const Node running = cellAt(*table, 1, Column::StatusColumn);

    tell("status 2 23");
    EXPECT_TRUE(waitForEvent("PropertyChange", "accessible-value", running, 0));
    EXPECT_EQ(property(running, "org.a11y.atspi.Value", "CurrentValue").toDouble(), 23.0);
    EXPECT_EQ(name(running), QStringLiteral("23 %"));

    // The focus event names the cell by the grid's own numbering.
    tell("focus 1 3");
    ASSERT_TRUE(waitForEvent("StateChanged", "focused", running, 1));
    // The window's activation focused the grid before; the keyboard's move is the last word.
    const EventEar::Heard* lastFocus = nullptr;
    // Keeps the last match. The pointer into the vector holds because only hear() adds to it, and
    // the blocking calls below do not run the event loop.
    for (const EventEar::Heard& event : m_ear.heard) {
        if (event.member == QLatin1String("StateChanged") && event.detail == QLatin1String("focused")
            && event.detail1 == 1)
            lastFocus = &event;
    }
    ASSERT_NE(lastFocus, nullptr);
    EXPECT_EQ(lastFocus->from, running);
    EXPECT_EQ(name(lastFocus->from), QStringLiteral("23 %"));

    // A text in place of a number makes the cell plain again, so the event to wait for is a change
    // of name, not of value.
    tell("status 2 Complete");
    EXPECT_TRUE(waitForEvent("PropertyChange", "accessible-name", running, 0));
    EXPECT_EQ(name(running), QStringLiteral("Complete"));
    EXPECT_EQ(roleName(running), QStringLiteral("cell"));
}

int main(int argc, char** argv)
{
    // Checked before anything else, because showGrid() makes its own QApplication and a process
    // may have only one application object.
    if (argc > 1 && std::strcmp(argv[1], "--show-grid") == 0)
        return showGrid(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    // The accessibility bus keeps its socket in the runtime folder: one of this run's own,
    // so that runs side by side never meet.
    const QTemporaryDir runtime;
    // Set before the tests run, since SetUp() copies this process's environment for the grid. The
    // folder is removed only after RUN_ALL_TESTS() has returned.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "GridScreenReaderTest.moc"
