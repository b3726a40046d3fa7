// The real face, loaded as the program loads it (a QQuickWidget named "Flash"
// sized to its root), driven through its own controls with the mouse and the
// keyboard on the offscreen platform.
#include "tests/support/Contrast.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// Commands and texts print as text when an expectation fails.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Every warning Qt or the QML engine reports while a face is up; a face that
// warns has a wiring fault (a misspelt property, a missing image).
QStringList faceWarnings;
QtMessageHandler previousHandler = nullptr;

void recordWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Emitted by Qt itself when the test machine has no runtime folder.
    const bool aboutTheMachine = message.startsWith(QLatin1String("QStandardPaths:"));
    if (type != QtDebugMsg && type != QtInfoMsg && !aboutTheMachine)
        faceWarnings.append(message);
    if (previousHandler)
        previousHandler(type, context, message);
}

enum class Start { Idle, Running, About };

class FaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        faceWarnings.clear();
        previousHandler = qInstallMessageHandler(recordWarning);

        face = std::make_unique<QQuickWidget>();
        face->setObjectName("Flash");
        face->setResizeMode(QQuickWidget::SizeRootObjectToView);
        face->resize(630, 535);
        face->setSource(QUrl::fromLocalFile(QStringLiteral(TARVIK_FACE_DIR "/Main.qml")));
        ASSERT_EQ(face->status(), QQuickWidget::Ready) << qPrintable(errorsText());
        root = face->rootObject();
        ASSERT_NE(root, nullptr);
        // A QML signal has no member function to name, hence the signature text.
        spy = std::make_unique<QSignalSpy>(root, SIGNAL(fsCommand(QString, QString)));
        face->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(face.get()));
        face->activateWindow();
        face->setFocus();
        // The first view is announced from the event loop, once the host can listen.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !spy->isEmpty(); }, 2000));
        firstCommands = takeCommands();
    }

    void TearDown() override
    {
        EXPECT_TRUE(faceWarnings.isEmpty()) << qPrintable(faceWarnings.join(u'\n'));
        spy.reset();
        face.reset();
        qInstallMessageHandler(previousHandler);
    }

    QString errorsText() const
    {
        QStringList texts;
        for (const QQmlError& error : face->errors())
            texts.append(error.toString());
        return texts.join(u'\n');
    }

    // The commands raised since the last call; every one must come with empty args.
    QStringList takeCommands()
    {
        QCoreApplication::processEvents();
        QStringList names;
        for (const QList<QVariant>& call : *spy) {
            names.append(call.at(0).toString());
            EXPECT_EQ(call.at(1).toString(), QString()) << qPrintable(names.last());
        }
        spy->clear();
        return names;
    }

    QQuickItem* item(const char* name) const
    {
        auto* found = root->findChild<QQuickItem*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    QPoint centreOf(const char* name) const
    {
        QQuickItem* it = item(name);
        return it ? it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint() : QPoint();
    }

    void click(const char* name) { QTest::mouseClick(face.get(), Qt::LeftButton, {}, centreOf(name)); }

    void key(int key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(face.get(), Qt::Key(key), modifiers);
    }

    void setRun(bool active)
    {
        const QString flag = active ? QStringLiteral("0") : QStringLiteral("1");
        // The order of the program's start of a run.
        root->setProperty("downloadBtn", flag);
        root->setProperty("startDownload", flag);
        root->setProperty("downloadTab", flag);
    }

    void begin(Start start)
    {
        if (start == Start::Running)
            setRun(true);
        if (start == Start::About) {
            click("aboutTab");
            ASSERT_EQ(takeCommands(), QStringList { QStringLiteral("IDC_FS_About") });
        }
    }

    QRectF gridPlace() const { return root->property("gridPlace").toRectF(); }

    QString focusName() const
    {
        QQuickItem* focused = face->quickWindow()->activeFocusItem();
        return focused ? focused->objectName() : QString();
    }

    std::unique_ptr<QQuickWidget> face;
    QObject* root = nullptr;
    std::unique_ptr<QSignalSpy> spy;
    QStringList firstCommands;
};

TEST_F(FaceTest, LoadsAtTheWindowSizeInItsDownloadViewAndSaysSo)
{
    EXPECT_EQ(face->rootObject()->size(), QSizeF(630, 535));
    // The program lays its grid where the face says; at the window's size, there.
    EXPECT_EQ(gridPlace(), QRectF(23, 177, 572, 179));
    EXPECT_EQ(firstCommands, QStringList { QStringLiteral("IDC_FS_Download") });
    EXPECT_TRUE(item("downloadView")->isVisible());
    EXPECT_FALSE(item("aboutView")->isVisible());
    EXPECT_EQ(focusName(), QStringLiteral("addressField"));
}

// The program writes these with setProperty: a name the face does not declare
// would silently become a dynamic property that nothing shows.
TEST_F(FaceTest, DeclaresEveryVariableTheProgramWrites)
{
    const QList<std::pair<const char*, const char*>> variables {
        { "video_url", "" },
        { "download_dir", "" },
        { "aboutTxt", "" },
        { "autoToDownloadList_CB", "" },
        { "startDownload", "1" },
        { "downloadBtn", "1" },
        { "downloadTab", "1" },
        { "downloadBtnTab", "" },
    };
    for (const auto& [name, initial] : variables) {
        EXPECT_EQ(root->property(name), QVariant(QString::fromLatin1(initial))) << name;
        EXPECT_TRUE(root->setProperty(name, root->property(name))) << name;
    }
    EXPECT_EQ(takeCommands(), QStringList());
}

struct ControlCase {
    const char* control;
    const char* command;
    Start start;
};

void PrintTo(const ControlCase& c, std::ostream* os)
{
    *os << c.control;
}

class FaceControlTest : public FaceTest, public ::testing::WithParamInterface<ControlCase> { };

TEST_P(FaceControlTest, AClickRaisesItsCommandAlone)
{
    const ControlCase& c = GetParam();
    begin(c.start);
    click(c.control);
    EXPECT_EQ(takeCommands(), QStringList { QString::fromLatin1(c.command) });
}

// Enter on a control that has the keyboard focus does what a click does, the keypad's too.
TEST_P(FaceControlTest, EnterOnTheFocusedControlRaisesItsCommand)
{
    const ControlCase& c = GetParam();
    QQuickItem* control = item(c.control);
    ASSERT_NE(control, nullptr);
    // The title row is dragged, not pressed: the keyboard's path passes it by, and Enter
    // on it starts no drag.
    if (std::string_view(c.control) == "titleText") {
        begin(c.start);
        EXPECT_FALSE(control->activeFocusOnTab());
        control->forceActiveFocus(Qt::TabFocusReason);
        key(Qt::Key_Return, Qt::NoModifier);
        EXPECT_EQ(takeCommands(), QStringList());
        return;
    }
    for (const Qt::Key enter : { Qt::Key_Return, Qt::Key_Enter }) {
        SCOPED_TRACE(enter == Qt::Key_Return ? "Return" : "keypad Enter");
        begin(c.start);
        control->forceActiveFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasActiveFocus());
        const bool checked = control->property("checked").toBool();
        key(enter, enter == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_EQ(takeCommands(), QStringList { QString::fromLatin1(c.command) });
        if (control->property("checkable").toBool()) {
            EXPECT_NE(control->property("checked").toBool(), checked);
            // Back as it was, for the keypad's turn.
            root->setProperty("autoToDownloadList_CB", QStringLiteral("0"));
            root->setProperty("anySite_CB", QStringLiteral("0"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Controls, FaceControlTest,
    ::testing::Values(ControlCase { "titleText", "IDC_FS_Drag", Start::Idle },
        ControlCase { "minimizeButton", "IDC_FS_Minimize", Start::Idle },
        ControlCase { "trayButton", "IDC_FS_Tray", Start::Idle },
        ControlCase { "closeButton", "IDC_FS_Close", Start::Idle },
        ControlCase { "closeButton", "IDC_FS_Close", Start::Running },
        ControlCase { "aboutTab", "IDC_FS_About", Start::Idle },
        ControlCase { "downloadTab", "IDC_FS_Download", Start::About },
        ControlCase { "helpButton", "IDC_FS_Help", Start::Idle },
        ControlCase { "webSiteButton", "ID_FS_webSite", Start::Idle },
        ControlCase { "aboutHelpButton", "IDC_FS_Help", Start::About },
        ControlCase { "aboutWebSiteButton", "ID_FS_webSite", Start::About },
        ControlCase { "startButton", "IDC_FS_startDownload", Start::Idle },
        ControlCase { "stopButton", "IDC_FS_stopDownload", Start::Running },
        ControlCase { "addButton", "IDC_FS_addDownloadURL", Start::Idle },
        ControlCase { "addButton", "IDC_FS_addDownloadURL", Start::Running },
        ControlCase { "selectAllButton", "IDC_FS_selectAllD", Start::Idle },
        ControlCase { "removeButton", "IDC_FS_removeSelectedD", Start::Idle },
        ControlCase { "moveUpButton", "IDC_FS_moveUp", Start::Idle },
        ControlCase { "moveDownButton", "IDC_FS_moveDown", Start::Idle },
        ControlCase { "clearCompleteButton", "ID_FS_clearComplete", Start::Idle },
        ControlCase { "retryFailedButton", "IDC_FS_retryFailed", Start::Idle },
        ControlCase { "retryFailedButton", "IDC_FS_retryFailed", Start::Running },
        ControlCase { "browseButton", "ID_FS_downloadBrowse", Start::Idle },
        ControlCase { "monitorCheck", "ID_FS_autoDownloadCheck", Start::Idle },
        ControlCase { "anySiteCheck", "ID_FS_anySiteCheck", Start::Idle }),
    [](const ::testing::TestParamInfo<ControlCase>& testInfo) {
        return std::string(testInfo.param.control) + "_" + std::to_string(testInfo.index);
    });

// The program starts the system's window move on the press, not on the release.
TEST_F(FaceTest, APressOnTheTitleRowStartsTheDragAtOnce)
{
    QTest::mousePress(face.get(), Qt::LeftButton, {}, centreOf("titleText"));
    EXPECT_EQ(takeCommands(), QStringList { QStringLiteral("IDC_FS_Drag") });
    QTest::mouseRelease(face.get(), Qt::LeftButton, {}, centreOf("titleText"));
    EXPECT_EQ(takeCommands(), QStringList());
}

TEST_F(FaceTest, WhileARunGoesStartAndTheViewsAreLockedAndStopIsOpen)
{
    setRun(true);
    EXPECT_FALSE(item("startButton")->isEnabled());
    EXPECT_TRUE(item("stopButton")->isEnabled());
    EXPECT_TRUE(item("runIndicator")->isVisible());
    click("startButton");
    EXPECT_EQ(takeCommands(), QStringList());
    // A press on a locked tab falls through to the title row, which may drag; it changes no view.
    for (const char* control : { "aboutTab", "downloadTab" })
        click(control);
    const QStringList commands = takeCommands();
    EXPECT_FALSE(commands.contains(QStringLiteral("IDC_FS_About"))
        || commands.contains(QStringLiteral("IDC_FS_Download")))
        << qPrintable(commands.join(u' '));
    EXPECT_TRUE(item("downloadView")->isVisible());

    setRun(false);
    EXPECT_FALSE(item("runIndicator")->isVisible());
    // A stop while idle would start a run, so it is closed then.
    click("stopButton");
    EXPECT_EQ(takeCommands(), QStringList());
    click("startButton");
    EXPECT_EQ(takeCommands(), QStringList { QStringLiteral("IDC_FS_startDownload") });
}

TEST_F(FaceTest, TheAddressFieldIsBoundBothWaysToVideoUrl)
{
    QQuickItem* field = item("addressField");
    click("addressField");
    EXPECT_EQ(takeCommands(), QStringList());
    QTest::keyClicks(face.get(), QStringLiteral("  http://www.bolt.com/v 1 "));
    // Blanks are the program's business: the face keeps them as typed.
    EXPECT_EQ(root->property("video_url").toString(), QStringLiteral("  http://www.bolt.com/v 1 "));

    root->setProperty("video_url", QStringLiteral("https://www.youtube.com/watch?v=abc"));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("https://www.youtube.com/watch?v=abc"));

    // The user's typing did not cut the program's line to the field, nor the reverse.
    field->setProperty("cursorPosition", field->property("text").toString().size());
    QTest::keyClicks(face.get(), QStringLiteral("d"));
    EXPECT_EQ(root->property("video_url").toString(), QStringLiteral("https://www.youtube.com/watch?v=abcd"));
    root->setProperty("video_url", QStringLiteral(""));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral(""));
    EXPECT_EQ(takeCommands(), QStringList());
}

TEST_F(FaceTest, EnterInTheAddressFieldAddsAndKeepsTheAddressForTheProgram)
{
    click("addressField");
    QTest::keyClicks(face.get(), QStringLiteral("http://www.putfile.com/v/123"));
    for (int enter : { Qt::Key_Return, Qt::Key_Enter }) {
        key(enter);
        EXPECT_EQ(takeCommands(), QStringList { QStringLiteral("IDC_FS_addDownloadURL") });
        EXPECT_EQ(root->property("video_url").toString(), QStringLiteral("http://www.putfile.com/v/123"));
    }
    // The address is selected after an add, so the next paste replaces it.
    QTest::keyClicks(face.get(), QStringLiteral("x"));
    EXPECT_EQ(root->property("video_url").toString(), QStringLiteral("x"));
}

TEST_F(FaceTest, TheProgramMovesTheMonitoringBoxWithoutACommand)
{
    QQuickItem* box = item("monitorCheck");
    EXPECT_FALSE(box->property("checked").toBool());
    root->setProperty("autoToDownloadList_CB", QStringLiteral("1"));
    EXPECT_TRUE(box->property("checked").toBool());
    root->setProperty("autoToDownloadList_CB", QStringLiteral("0"));
    EXPECT_FALSE(box->property("checked").toBool());
    EXPECT_EQ(takeCommands(), QStringList());
}

TEST_F(FaceTest, TheUserTogglesMonitoringAndTheProgramStillMovesTheBoxAfterwards)
{
    QQuickItem* box = item("monitorCheck");
    click("monitorCheck");
    EXPECT_EQ(takeCommands(), QStringList { QStringLiteral("ID_FS_autoDownloadCheck") });
    EXPECT_TRUE(box->property("checked").toBool());
    EXPECT_EQ(root->property("autoToDownloadList_CB").toString(), QStringLiteral("1"));

    click("monitorCheck");
    EXPECT_EQ(takeCommands(), QStringList { QStringLiteral("ID_FS_autoDownloadUncheck") });
    EXPECT_FALSE(box->property("checked").toBool());
    EXPECT_EQ(root->property("autoToDownloadList_CB").toString(), QStringLiteral("0"));

    // A switch from the tray menu after the user's clicks still shows.
    root->setProperty("autoToDownloadList_CB", QStringLiteral("1"));
    EXPECT_TRUE(box->property("checked").toBool());
    // The keyboard toggles it as the mouse does.
    box->forceActiveFocus();
    key(Qt::Key_Space);
    EXPECT_EQ(takeCommands(), QStringList { QStringLiteral("ID_FS_autoDownloadUncheck") });
    EXPECT_FALSE(box->property("checked").toBool());
}

TEST_F(FaceTest, ARunStartedInTheAboutViewBringsBackTheDownloadViewEveryTime)
{
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        begin(Start::About);
        ASSERT_TRUE(item("aboutView")->isVisible());
        setRun(true);
        root->setProperty("downloadBtnTab", QStringLiteral("1"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return item("downloadView")->isVisible(); }, 1000));
        EXPECT_FALSE(item("aboutView")->isVisible());
        EXPECT_EQ(takeCommands(), QStringList { QStringLiteral("IDC_FS_Download") });
        setRun(false);
    }
}

TEST_F(FaceTest, ARunStartedInTheDownloadViewRaisesNoViewCommand)
{
    setRun(true);
    root->setProperty("downloadBtnTab", QStringLiteral("1"));
    QTest::qWait(50);
    EXPECT_EQ(takeCommands(), QStringList());
    EXPECT_TRUE(item("downloadView")->isVisible());
}

// The list of sites opens beside the grid, so the grid stays in sight and needs
// no command to step aside.
TEST_F(FaceTest, TheSupportedSitesListOpensBesideTheGridAndClosesByKeyOrPress)
{
    auto* popup = root->findChild<QObject*>(QStringLiteral("sitesPopup"));
    ASSERT_NE(popup, nullptr);
    click("sitesButton");
    EXPECT_TRUE(QTest::qWaitFor([&] { return popup->property("opened").toBool(); }, 1000));
    auto* panel = qobject_cast<QQuickItem*>(popup->property("contentItem").value<QObject*>())->parentItem();
    ASSERT_NE(panel, nullptr);
    const QRectF area = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
    EXPECT_FALSE(area.intersects(gridPlace()))
        << area.x() << "," << area.y() << " " << area.width() << "x" << area.height();
    EXPECT_TRUE(QRectF(0, 0, 630, 535).contains(area));
    key(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !popup->property("visible").toBool(); }, 1000));
    EXPECT_TRUE(item("downloadView")->isVisible());
    // Keyboard users go on from where the list was opened.
    EXPECT_EQ(focusName(), QStringLiteral("sitesButton"));

    // A press elsewhere closes it too, and the pressed control keeps the focus.
    click("sitesButton");
    EXPECT_TRUE(QTest::qWaitFor([&] { return popup->property("opened").toBool(); }, 1000));
    click("addressField");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !popup->property("visible").toBool(); }, 1000));
    EXPECT_EQ(focusName(), QStringLiteral("addressField"));

    // The button that opens it closes it again, rather than opening it anew.
    click("sitesButton");
    EXPECT_TRUE(QTest::qWaitFor([&] { return popup->property("opened").toBool(); }, 1000));
    click("sitesButton");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !popup->property("visible").toBool(); }, 1000));
    QTest::qWait(50);
    EXPECT_FALSE(popup->property("visible").toBool());
    EXPECT_EQ(takeCommands(), QStringList());
}

TEST_F(FaceTest, EscapeClearsTheAddressAndAnEmptyFieldLetsItGoOn)
{
    click("addressField");
    QTest::keyClicks(face.get(), QStringLiteral("http://www.bolt.com/v/1"));
    key(Qt::Key_Escape);
    EXPECT_EQ(root->property("video_url").toString(), QString());
    EXPECT_EQ(focusName(), QStringLiteral("addressField"));
    // With nothing to clear, Escape is not the field's: F1 and the rest still reach the face.
    key(Qt::Key_Escape);
    EXPECT_EQ(focusName(), QStringLiteral("addressField"));
    EXPECT_EQ(takeCommands(), QStringList());
}

class FaceEditMenuTest : public FaceTest {
protected:
    QObject* menu() const { return root->findChild<QObject*>(QStringLiteral("addressMenu")); }
    bool menuOpen() const { return menu() && menu()->property("opened").toBool(); }

    void openByRightClick()
    {
        QTest::mouseClick(face.get(), Qt::RightButton, {}, centreOf("addressField"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return menuOpen(); }, 1000));
        expectClearOfTheGrid();
    }

    // The program's grid lies over gridPlace and would hide any part of the menu there.
    void expectClearOfTheGrid()
    {
        auto* frame = qvariant_cast<QQuickItem*>(menu()->property("background"));
        ASSERT_NE(frame, nullptr);
        const QRectF area = frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height()));
        EXPECT_FALSE(area.intersects(gridPlace()))
            << area.x() << "," << area.y() << " " << area.width() << "x" << area.height();
        EXPECT_GE(area.top(), 0);
        // All five entries show.
        for (const char* entry : { "undoItem", "cutItem", "copyItem", "pasteItem", "selectAllItem" }) {
            QQuickItem* it = item(entry);
            const QRectF at = it->mapRectToScene(QRectF(0, 0, it->width(), it->height()));
            EXPECT_TRUE(area.contains(at)) << entry;
        }
    }

    void choose(const char* entry)
    {
        QQuickItem* it = item(entry);
        ASSERT_NE(it, nullptr);
        ASSERT_TRUE(it->isEnabled()) << entry;
        QTest::mouseClick(face.get(), Qt::LeftButton, {},
            it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !menu()->property("visible").toBool(); }, 1000));
    }

    bool enabled(const char* entry) const { return item(entry)->isEnabled(); }
};

TEST_F(FaceEditMenuTest, ARightClickOffersTheUsualEntriesEachOpenWhenItCanAct)
{
    QGuiApplication::clipboard()->clear();
    openByRightClick();
    // An empty field, nothing to undo, nothing on the clipboard.
    for (const char* entry : { "undoItem", "cutItem", "copyItem", "pasteItem", "selectAllItem" })
        EXPECT_FALSE(enabled(entry)) << entry;
    key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu()->property("visible").toBool(); }, 1000));

    QGuiApplication::clipboard()->setText(QStringLiteral("https://www.youtube.com/watch?v=menu"));
    openByRightClick();
    EXPECT_TRUE(enabled("pasteItem"));
    choose("pasteItem");
    EXPECT_EQ(root->property("video_url").toString(), QStringLiteral("https://www.youtube.com/watch?v=menu"));

    openByRightClick();
    EXPECT_TRUE(enabled("undoItem"));
    choose("selectAllItem");
    openByRightClick();
    choose("cutItem");
    EXPECT_EQ(root->property("video_url").toString(), QString());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://www.youtube.com/watch?v=menu"));

    openByRightClick();
    choose("undoItem");
    EXPECT_EQ(root->property("video_url").toString(), QStringLiteral("https://www.youtube.com/watch?v=menu"));
    EXPECT_EQ(takeCommands(), QStringList());
}

TEST_F(FaceEditMenuTest, TheMenuKeyOpensItFromTheKeyboard)
{
    click("addressField");
    key(Qt::Key_Menu);
    EXPECT_TRUE(QTest::qWaitFor([&] { return menuOpen(); }, 1000));
    key(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !menu()->property("visible").toBool(); }, 1000));
    EXPECT_EQ(focusName(), QStringLiteral("addressField"));
    key(Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return menuOpen(); }, 1000));
    expectClearOfTheGrid();
}

bool interactive(const QQuickItem* it)
{
    return it->acceptedMouseButtons() != Qt::NoButton || it->activeFocusOnTab() || it->acceptTouchEvents();
}

void collectInteractive(QQuickItem* it, QList<QQuickItem*>& into)
{
    if (!it->isVisible())
        return;
    if (interactive(it))
        into.append(it);
    for (QQuickItem* child : it->childItems())
        collectInteractive(child, into);
}

// The grid lies over that rectangle: anything there that takes the mouse or the
// focus could never be reached.
TEST_F(FaceTest, TheGridRectangleHoldsNoControlInTheDownloadView)
{
    for (bool running : { false, true }) {
        SCOPED_TRACE(running ? "during a run" : "idle");
        setRun(running);
        QList<QQuickItem*> controls;
        collectInteractive(face->rootObject(), controls);
        ASSERT_TRUE(controls.contains(item("addButton")));
        for (QQuickItem* control : controls) {
            const QRectF area = control->mapRectToScene(QRectF(0, 0, control->width(), control->height()));
            EXPECT_FALSE(area.intersects(gridPlace()))
                << control->metaObject()->className() << " '" << qPrintable(control->objectName()) << "' at "
                << area.x() << "," << area.y() << " " << area.width() << "x" << area.height();
        }
    }
}

TEST_F(FaceTest, TabVisitsEveryControlInReadingOrderAndComesRound)
{
    const QStringList order { QStringLiteral("addButton"), QStringLiteral("startButton"),
        QStringLiteral("sitesButton"), QStringLiteral("selectAllButton"), QStringLiteral("moveUpButton"),
        QStringLiteral("moveDownButton"), QStringLiteral("removeButton"),
        QStringLiteral("clearCompleteButton"), QStringLiteral("retryFailedButton"),
        QStringLiteral("speedLimitButton"), QStringLiteral("proxyButton"), QStringLiteral("browseButton"),
        QStringLiteral("monitorCheck"), QStringLiteral("anySiteCheck"), QStringLiteral("downloadTab"),
        QStringLiteral("aboutTab"), QStringLiteral("settingsTab"), QStringLiteral("helpButton"),
        QStringLiteral("webSiteButton"), QStringLiteral("minimizeButton"), QStringLiteral("trayButton"),
        QStringLiteral("closeButton"), QStringLiteral("addressField") };
    ASSERT_EQ(focusName(), QStringLiteral("addressField"));
    QStringList visited;
    for (qsizetype i = 0; i < order.size(); ++i) {
        key(Qt::Key_Tab);
        visited.append(focusName());
    }
    EXPECT_EQ(visited, order);
    key(Qt::Key_Backtab);
    EXPECT_EQ(focusName(), QStringLiteral("closeButton"));
    EXPECT_EQ(takeCommands(), QStringList());
}

// Start is disabled while a run goes and Stop when it ends; the keyboard's focus goes from
// one to the other, ring and all, rather than to nowhere.
TEST_F(FaceTest, AKeyboardRunMovesTheFocusToStopAndBackToStart)
{
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    ASSERT_EQ(focusName(), QStringLiteral("startButton"));
    key(Qt::Key_Space);
    EXPECT_EQ(takeCommands(), QStringList { QStringLiteral("IDC_FS_startDownload") });
    setRun(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return focusName() == QStringLiteral("stopButton"); }, 1000))
        << qPrintable(focusName());
    EXPECT_TRUE(item("stopButton")->property("visualFocus").toBool());
    setRun(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return focusName() == QStringLiteral("startButton"); }, 1000))
        << qPrintable(focusName());
    EXPECT_TRUE(item("startButton")->property("visualFocus").toBool());

    // A run that the mouse started moves the focus without a ring.
    click("addressField");
    click("startButton");
    EXPECT_EQ(takeCommands(), QStringList { QStringLiteral("IDC_FS_startDownload") });
    setRun(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return focusName() == QStringLiteral("stopButton"); }, 1000))
        << qPrintable(focusName());
    EXPECT_FALSE(item("stopButton")->property("visualFocus").toBool());
    // Space stops the run from where the focus went.
    key(Qt::Key_Space);
    EXPECT_EQ(takeCommands(), QStringList { QStringLiteral("IDC_FS_stopDownload") });
    setRun(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return focusName() == QStringLiteral("startButton"); }, 1000));
}

// Start's tip says what a press does; once the button says Downloading the tip goes,
// rather than contradict it while the pointer rests there.
TEST_F(FaceTest, StartsTipGoesWhileTheButtonSaysDownloading)
{
    QObject* tip = nullptr;
    for (QObject* child : item("startButton")->findChildren<QObject*>()) {
        if (child->inherits("QQuickToolTip"))
            tip = child;
    }
    ASSERT_NE(tip, nullptr);
    QTest::mouseMove(face.get(), centreOf("startButton"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return tip->property("visible").toBool(); }, 2000));
    EXPECT_EQ(tip->property("text").toString(), QStringLiteral("Download the list"));
    setRun(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tip->property("visible").toBool(); }, 1000));
}

// The status line cuts a long message at its end; resting the pointer on it shows the whole.
TEST_F(FaceTest, ALongStatusMessageShowsWholeInItsTip)
{
    auto* tip = root->findChild<QObject*>(QStringLiteral("statusTip"));
    ASSERT_NE(tip, nullptr);
    root->setProperty("statusText", QStringLiteral("Ready to go"));
    QTest::mouseMove(face.get(), item("statusText")->mapToScene(QPointF(10, 17)).toPoint());
    QTest::qWait(900);
    EXPECT_FALSE(tip->property("visible").toBool()) << "a message that fits needs no tip";

    const QString reason = QStringLiteral("The server answered the video's address with status 503 "
                                          "Service Unavailable after five tries over two minutes");
    root->setProperty("statusText", reason);
    EXPECT_TRUE(item("statusText")->property("truncated").toBool());
    QTest::mouseMove(face.get(), item("statusText")->mapToScene(QPointF(12, 18)).toPoint());
    EXPECT_TRUE(QTest::qWaitFor([&] { return tip->property("visible").toBool(); }, 2000));
    EXPECT_EQ(tip->property("text").toString(), reason);
}

// A long download folder is cut in its middle and shows whole in the face's own tip.
// The settings' fields read in either face: typed text, a hint and a selection each stand out
// from what they lie on, and the focused field's frame from the card around it.
TEST_F(FaceTest, TheSettingsFieldsReadInEitherFace)
{
    struct Field {
        const char* button;
        const char* popup;
        const char* field;
    };
    const Field fields[] = {
        { "speedLimitButton", "speedLimitPopup", "speedLimitField" },
        { "proxyButton", "proxyPopup", "proxyField" },
    };
    for (const char* scheme : { "light", "dark" }) {
        root->setProperty("colourScheme", QString::fromLatin1(scheme));
        for (const Field& f : fields) {
            SCOPED_TRACE(std::string(scheme) + " " + f.field);
            click(f.button);
            QObject* popup = root->findChild<QObject*>(QLatin1String(f.popup));
            ASSERT_NE(popup, nullptr);
            ASSERT_TRUE(QTest::qWaitFor([&] { return popup->property("opened").toBool(); }, 2000));
            QQuickItem* field = item(f.field);
            ASSERT_NE(field, nullptr);
            ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasActiveFocus(); }, 2000));
            auto* back = field->property("background").value<QQuickItem*>();
            ASSERT_NE(back, nullptr);
            const QColor ground = back->property("color").value<QColor>();
            const auto colour = [&](const char* name) { return field->property(name).value<QColor>(); };
            EXPECT_GE(contrast(colour("color"), ground), 4.5);
            EXPECT_GE(contrast(colour("placeholderTextColor"), ground), 4.5);
            EXPECT_GE(contrast(colour("selectedTextColor"), colour("selectionColor")), 4.5);
            const QQuickItem* card = popup->property("background").value<QQuickItem*>();
            ASSERT_NE(card, nullptr);
            EXPECT_GE(contrast(QQmlProperty::read(back, QStringLiteral("border.color")).value<QColor>(),
                          card->property("color").value<QColor>()),
                3.0);
            key(Qt::Key_Escape);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !popup->property("opened").toBool(); }, 2000));
        }
    }
    root->setProperty("colourScheme", QStringLiteral("light"));
}

TEST_F(FaceTest, ALongFolderShowsWholeInTheFacesTip)
{
    auto* tip = root->findChild<QObject*>(QStringLiteral("folderTip"));
    ASSERT_NE(tip, nullptr);
    const QString folder = QStringLiteral("/home/ada/a-very-long-folder-name/with/several/levels/of/folders/"
                                          "inside/it/until/the/videos");
    root->setProperty("download_dir", folder);
    ASSERT_TRUE(item("downloadDirText")->property("truncated").toBool());
    QTest::mouseMove(face.get(), centreOf("downloadDirText"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return tip->property("visible").toBool(); }, 2000));
    EXPECT_EQ(tip->property("text").toString(), folder);
    // Below the folder, where the program's grid cannot cover it.
    auto* shape = qvariant_cast<QQuickItem*>(tip->property("background"));
    ASSERT_NE(shape, nullptr);
    EXPECT_FALSE(
        shape->mapRectToScene(QRectF(0, 0, shape->width(), shape->height())).intersects(gridPlace()));
}

TEST_F(FaceTest, FOneAsksForHelpAndCtrlLReturnsToTheAddress)
{
    item("browseButton")->forceActiveFocus();
    key(Qt::Key_F1);
    EXPECT_EQ(takeCommands(), QStringList { QStringLiteral("IDC_FS_Help") });
    key(Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(focusName(), QStringLiteral("addressField"));
    EXPECT_EQ(takeCommands(), QStringList());
}

TEST_F(FaceTest, ShowsTheAboutTextAsTwoLinesAndTheDownloadFolder)
{
    root->setProperty("aboutTxt", QStringLiteral("Version 1.0.0.7\r\nTarvik downloads video files."));
    EXPECT_EQ(item("versionText")->property("text").toString(), QStringLiteral("Version 1.0.0.7"));
    EXPECT_EQ(item("descriptionText")->property("text").toString(),
        QStringLiteral("Tarvik downloads video files."));

    root->setProperty("download_dir", QStringLiteral("/home/ada/Videos & more"));
    EXPECT_EQ(
        item("downloadDirText")->property("text").toString(), QStringLiteral("/home/ada/Videos & more"));

    // A folder's name is shown as it is spelt, never read as markup.
    QQuickItem* folder = item("downloadDirText");
    root->setProperty("download_dir", QStringLiteral("x"));
    const qreal plainWidth = folder->property("contentWidth").toReal();
    root->setProperty("download_dir", QStringLiteral("<b>x</b>"));
    EXPECT_GT(folder->property("contentWidth").toReal(), 4 * plainWidth);
    EXPECT_EQ(takeCommands(), QStringList());
}

} // namespace
