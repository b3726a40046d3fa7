// The window's own parts beside the face: the folder chooser and the help window.

#include "listview/DownloadGrid.h"
#include "listview/DownloadListController.h"
#include "platform/MailboxAddress.h"
#include "platform/MailboxReceiver.h"
#include "platform/MailboxSender.h"
#include "queue/DownloadList.h"
#include "shell/FlashHost.h"
#include "shell/FolderChooser.h"
#include "shell/HelpWindow.h"
#include "shell/WindowPlacement.h"
#include "tests/shell/ShellFixture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QQuickItem>
#include <QSettings>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace {

// Runs answer on the chooser once it is up, as a person would.
void whenTheChooserIsUp(const std::function<void(QFileDialog&)>& answer)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (dialog && dialog->isVisible()) {
                poll->stop();
                poll->deleteLater();
                answer(*dialog);
                return;
            }
        }
    });
    poll->start(20);
}

TEST(FolderChooserTest, OpensAtTheFolderInUseAndItsAcceptButtonSaysOk)
{
    QTemporaryDir home;
    const QString videos = home.filePath(QStringLiteral("videos"));
    ASSERT_TRUE(QDir().mkpath(videos));
    const QString title = QStringLiteral("Please select the desired Download directory then press Ok.");
    for (const QString& start : QStringList { videos, videos + QStringLiteral("/not/made/yet") }) {
        SCOPED_TRACE(start.toStdString());
        QString shownAt;
        QString acceptText;
        QString shownTitle;
        whenTheChooserIsUp([&](QFileDialog& dialog) {
            shownAt = dialog.directory().absolutePath();
            shownTitle = dialog.windowTitle();
            auto* buttons = dialog.findChild<QDialogButtonBox*>();
            QAbstractButton* accept = nullptr;
            for (QAbstractButton* button : buttons ? buttons->buttons() : QList<QAbstractButton*>())
                if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                    accept = button;
            if (!accept) {
                dialog.reject();
                return;
            }
            acceptText = accept->text();
            QTest::mouseClick(accept, Qt::LeftButton);
        });
        // Ok on the folder it opened at chooses that folder.
        std::optional<QString> chosen;
        FolderChooser::choose(nullptr, title, start, [&](const QString& folder) { chosen = folder; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return chosen.has_value(); }, 5000));
        EXPECT_EQ(*chosen, videos);
        EXPECT_EQ(shownAt, videos);
        EXPECT_EQ(shownTitle, title);
        EXPECT_EQ(acceptText.remove(u'&'), QStringLiteral("Ok"));
    }
}

using WindowPartsTest = ShellTest;

TEST_F(WindowPartsTest, TheChooserOpensAtTheDownloadFolder)
{
    storeSetting(QStringLiteral("Download Dir"), QStringLiteral("/srv/videos"));
    frmMain& window = start();
    window.Flash_FSCommand(QStringLiteral("ID_FS_downloadBrowse"), {});
    // Asserted, not expected, because element 0 is read next and an empty vector has none.
    ASSERT_EQ(m_browseStarts.size(), 1u);
    EXPECT_EQ(m_browseStarts[0], QStringLiteral("/srv/videos"));
}

// A folder in which no file can be made is said to be so when it is chosen, not at the first
// download into it; /proc is such a folder for every user, root too.
TEST_F(WindowPartsTest, AChosenFolderThatCannotBeWrittenIsSaidToBeSo)
{
    frmMain& window = start();
    const QString writable = m_home.filePath(QStringLiteral("videos"));
    ASSERT_TRUE(QDir().mkpath(writable));
    const struct {
        QString folder;
        bool warned;
    } cases[] = { { QStringLiteral("/proc"), true }, { writable, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        const std::size_t before = m_prompt.asked().size();
        m_nextFolder = c.folder;
        window.Flash_FSCommand(QStringLiteral("ID_FS_downloadBrowse"), {});
        ASSERT_EQ(m_prompt.asked().size(), before + (c.warned ? 1 : 0));
        if (c.warned) {
            const MessageBoxPrompt::Asked& box = m_prompt.asked().back();
            EXPECT_EQ(box.icon, QMessageBox::Warning);
            EXPECT_TRUE(box.text.contains(c.folder)) << box.text.toStdString();
        }
        // The choice is the user's all the same.
        EXPECT_EQ(faceVariable("download_dir"), c.folder.toStdString());
        // The probe leaves nothing behind.
        EXPECT_TRUE(
            QDir(writable).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }
}

TEST_F(WindowPartsTest, HelpOpensInsideTheProgramAndTheWebSiteInTheBrowser)
{
    frmMain& window = start();
    window.Flash_FSCommand(QStringLiteral("IDC_FS_Help"), {});
    ASSERT_NE(window.help(), nullptr);
    EXPECT_TRUE(window.help()->isVisible());
    // The fragment is cut off since the help may stand at a section of the page; just the file has
    // to match.
    EXPECT_EQ(window.help()->browser().source().adjusted(QUrl::RemoveFragment),
        QUrl::fromLocalFile(QDir(QStringLiteral(TARVIK_PROGRAM_DIR)).filePath(QStringLiteral("Help.html"))));
    // A right source address alone does not show that the page was found and loaded; text in the
    // browser does.
    EXPECT_FALSE(window.help()->browser().toPlainText().isEmpty());
    EXPECT_TRUE(m_opened.empty()) << "the help went to a browser";

    // No web site set, or one that is no web page: the help's own About section.
    window.help()->hide();
    // The window was hidden just before, so its being visible again can come only from this
    // command.
    window.Flash_FSCommand(QStringLiteral("ID_FS_webSite"), {});
    EXPECT_TRUE(window.help()->isVisible());
    // A file address would have the desktop open a local program or document. It must not reach
    // the opener, so m_opened stays empty.
    storeSetting(QStringLiteral("Web Site"), QStringLiteral("file:///usr/bin/xterm"));
    window.Flash_FSCommand(QStringLiteral("ID_FS_webSite"), {});
    EXPECT_TRUE(m_opened.empty());

    // A web site goes to the browser; when none answers, the status line says so.
    storeSetting(QStringLiteral("Web Site"), QStringLiteral("https://tarvik.example/"));
    window.Flash_FSCommand(QStringLiteral("ID_FS_webSite"), {});
    // Compares the whole vector, so it also shows that the two commands before this one added
    // nothing.
    EXPECT_EQ(m_opened, std::vector<QUrl> { QUrl(QStringLiteral("https://tarvik.example/")) });
    // The address stays the same for the next command, so a different outcome comes from this flag
    // alone.
    m_openAnswers = false;
    window.Flash_FSCommand(QStringLiteral("ID_FS_webSite"), {});
    auto* line = window.flash().rootObject()->findChild<QQuickItem*>(QStringLiteral("statusText"));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->property("text").toString().contains(QLatin1String("could not be opened")))
        << line->property("text").toString().toStdString();
}

// The help window inside the screen, over the program's window, closed by Escape and Ctrl+W.
TEST_F(WindowPartsTest, TheHelpOpensInsideTheScreenAndEscapeOrCtrlWClosesIt)
{
    frmMain& window = start();
    for (const QKeySequence& close : { QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W) }) {
        SCOPED_TRACE(close.toString().toStdString());
        window.Flash_FSCommand(QStringLiteral("IDC_FS_Help"), {});
        HelpWindow* help = window.help();
        ASSERT_NE(help, nullptr);
        ASSERT_TRUE(help->isVisible());
        const QRect available = help->screen()->availableGeometry();
        EXPECT_TRUE(available.contains(help->frameGeometry())) << "the help lies outside the screen";
        help->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(help));
        QTest::keySequence(help->windowHandle(), close);
        EXPECT_FALSE(help->isVisible());
    }
}

TEST(WindowPlacementTest, AWindowBesideAnotherLiesWithItsFrameInsideTheAvailableArea)
{
    const QMargins frame(4, 32, 4, 4);
    const struct {
        QRect available;
        QRect over;
        QSize size;
        QRect expected;
    } cases[] = {
        // 1280x800 less a panel, the program's window low on it: moved up to fit.
        { QRect(0, 0, 1280, 776), QRect(325, 230, 630, 535), QSize(640, 560), QRect(320, 212, 640, 560) },
        { QRect(0, 0, 1280, 776), QRect(325, 133, 630, 535), QSize(640, 560), QRect(320, 121, 640, 560) },
        // Room enough: centred over the program's window.
        { QRect(0, 0, 1920, 1080), QRect(645, 272, 630, 535), QSize(640, 560), QRect(640, 260, 640, 560) },
        // Near the left edge.
        { QRect(0, 0, 1280, 1024), QRect(-200, 100, 630, 535), QSize(640, 560), QRect(4, 88, 640, 560) },
        // A screen smaller than the help: as large as the room is.
        { QRect(0, 24, 819, 456), QRect(94, 24, 630, 456), QSize(640, 560), QRect(89, 56, 640, 420) },
    };
    for (const auto& c : cases) {
        const QRect place = windowplacement::besideWithin(c.available, c.over, c.size, frame);
        EXPECT_EQ(place, c.expected) << c.available.height();
        EXPECT_TRUE(c.available.contains(place.marginsAdded(frame)));
    }
}

// A screen reader finds the program's windows, each a window, the main one named and
// holding the face and the named list, and no stray frame beside them.
TEST_F(WindowPartsTest, AScreenReaderFindsTheWindowsAndNoStrayFrame)
{
    frmMain& window = start();
    window.Flash_FSCommand(QStringLiteral("IDC_FS_Help"), {});
    QAccessibleInterface* program = QAccessible::queryAccessibleInterface(qApp);
    ASSERT_NE(program, nullptr);
    QStringList windows;
    QAccessibleInterface* main = nullptr;
    for (int i = 0; i < program->childCount(); ++i) {
        QAccessibleInterface* child = program->child(i);
        ASSERT_NE(child, nullptr) << i;
        EXPECT_EQ(program->indexOfChild(child), i);
        EXPECT_EQ(child->role(), QAccessible::Window) << child->text(QAccessible::Name).toStdString();
        windows << child->text(QAccessible::Name);
        if (child->object() == &window)
            main = child;
    }
    windows.sort();
    EXPECT_EQ(windows, (QStringList { QStringLiteral("Tarvik"), QStringLiteral("Tarvik Help") }));
    ASSERT_NE(main, nullptr);

    // The list and the face's controls are inside the main window.
    std::function<QAccessibleInterface*(QAccessibleInterface*, const QString&, QAccessible::Role, int)> find
        = [&](QAccessibleInterface* from, const QString& name, QAccessible::Role role,
              int depth) -> QAccessibleInterface* {
        if (from->text(QAccessible::Name) == name && from->role() == role)
            return from;
        for (int i = 0; depth > 0 && i < from->childCount(); ++i) {
            if (QAccessibleInterface* child = from->child(i))
                if (QAccessibleInterface* found = find(child, name, role, depth - 1))
                    return found;
        }
        return nullptr;
    };
    EXPECT_NE(find(main, QStringLiteral("Download list"), QAccessible::Table, 2), nullptr);
    EXPECT_NE(find(main, QStringLiteral("Video page address"), QAccessible::EditableText, 3), nullptr);
}

// The clipboard agent's hand-in while the user is typing an address of their own.
TEST(WindowIntakeTest, ACopiedAddressLeavesWhatTheUserIsTypingAlone)
{
    QTemporaryDir home;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.filePath(QStringLiteral("config")));
    QSettings::setPath(
        QSettings::NativeFormat, QSettings::UserScope, home.filePath(QStringLiteral("config")));
    platform::MailboxReceiver txtMonitor(home.filePath(QStringLiteral("mailbox")));
    ASSERT_EQ(txtMonitor.listenOnFreshHandle(), platform::MailboxReceiver::ListenResult::Listening);
    RecordingMonitor monitor;
    MessageBoxPrompt prompt(nullptr, QStringLiteral("Tarvik"));
    prompt.setShowing(false);
    frmMain window(frmMain::Desktop { QStringLiteral(TARVIK_PROGRAM_DIR), prompt, monitor,
        [](QWidget*, const QString&, const QString&, const std::function<void(const QString&)>& chosen) {
            chosen({});
        },
        [](const QUrl&) { return true; }, [] { return false; },
        home.filePath(QStringLiteral("Parse.qpx")).toStdString(), &txtMonitor, [] {} });
    QString error;
    ASSERT_TRUE(window.Load(error)) << error.toStdString();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QQuickItem* field = window.flash().rootObject()->findChild<QQuickItem*>(QStringLiteral("addressField"));
    ASSERT_NE(field, nullptr);
    const auto handIn = [&](const QString& address) {
        // As the agent sends: from another process, here another thread, waiting for the answer.
        std::atomic<bool> sent = false;
        std::atomic<bool> done = false;
        std::thread agent([&] {
            sent = platform::sendToMailbox(platform::MailboxAddress::fromHandle(txtMonitor.handle()), address,
                std::chrono::seconds(5), home.filePath(QStringLiteral("mailbox")));
            done = true;
        });
        // The window answers from its event loop.
        EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 10000));
        agent.join();
        EXPECT_TRUE(sent);
        EXPECT_TRUE(window.list().contains(address.toStdString()));
    };
    const QString copiedFirst = QStringLiteral("http://www.youtube.com/watch?v=copied1");
    const QString copiedSecond = QStringLiteral("http://www.youtube.com/watch?v=copied2");

    // Half an address typed into the focused field.
    field->forceActiveFocus();
    for (const char c : std::string("http://www.youtu"))
        QTest::keyClick(window.windowHandle(), c);
    ASSERT_EQ(field->property("text").toString(), QStringLiteral("http://www.youtu"));
    handIn(copiedFirst);
    EXPECT_TRUE(window.list().contains(copiedFirst.toStdString()));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("http://www.youtu"));

    // Elsewhere in the window, the field shows what was copied.
    window.view().grid()->setFocus();
    QCoreApplication::processEvents();
    handIn(copiedSecond);
    EXPECT_EQ(field->property("text").toString(), copiedSecond);
    // Focused again, but holding what the intake put there: the next one replaces it.
    field->forceActiveFocus();
    handIn(QStringLiteral("http://www.youtube.com/watch?v=copied3"));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("http://www.youtube.com/watch?v=copied3"));
    window.close();
}

// At scale 1.25 a 1024x600 screen is 819x480 device-independent pixels, less its panel.
TEST(WindowPlacementTest, TheTitleRowIsAlwaysOnTheScreen)
{
    // The window is centred on each axis where it fits, else put at the near side. For 1280x1024,
    // (1280 - 630) / 2 is 325 and (1024 - 535) / 2 rounds down to 244. At 456 high the window is
    // too tall, so y is the area's own top, 24. On the screen at -1024, x is -1024 + 197 = -827.
    const struct {
        QRect available;
        QSize window;
        QPoint expected;
    } cases[] = {
        { QRect(0, 0, 1280, 1024), QSize(630, 535), QPoint(325, 244) },
        { QRect(0, 24, 819, 456), QSize(630, 535), QPoint(94, 24) },
        { QRect(100, 30, 500, 400), QSize(630, 535), QPoint(100, 30) },
        // A second screen to the left and above.
        { QRect(-1024, -600, 1024, 576), QSize(630, 535), QPoint(-827, -580) },
    };
    for (const auto& c : cases) {
        const QPoint place = windowplacement::topLeftFor(c.available, c.window);
        EXPECT_EQ(place, c.expected);
        // Checks the top left corner alone: a window larger than the area cannot lie wholly inside
        // it, but its title row can still start there.
        EXPECT_TRUE(c.available.contains(place));
    }
}

TEST(WindowPlacementTest, TheWindowFitsASmallScreenAndKeepsItsLayoutOnALargerOne)
{
    const QSize layout(630, 535);
    // Each axis takes the smaller of layout and area on its own: 819x456 keeps the width of 630
    // and cuts the height to 456. An empty rectangle means no known area and gives the full
    // layout, not a size of zero.
    const struct {
        QRect available;
        QSize expected;
    } cases[] = {
        { QRect(0, 0, 1280, 1024), layout },
        { QRect(0, 0, 630, 535), layout },
        // 1024x600 at scale 1.25, less a panel of 24.
        { QRect(0, 24, 819, 456), QSize(630, 456) },
        { QRect(0, 0, 600, 400), QSize(600, 400) },
        { QRect(), layout },
    };
    for (const auto& c : cases)
        EXPECT_EQ(windowplacement::smallestFor(c.available, layout), c.expected) << c.available.width();
}

} // namespace
