// The window's input hooks: what reaches the face, and the wheel over the grid.

#include "listview/DownloadGrid.h"
#include "listview/DownloadListController.h"
#include "shell/FlashHost.h"
#include "shell/modhook.h"
#include "tests/shell/ShellFixture.h"

#include <QQuickItem>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

namespace {

using ShellHookTest = ShellTest;

// Sees only what the window's own hooks let through to the face.
class EventRecorder : public QObject {
public:
    std::vector<QEvent::Type> seen;
    std::vector<int> keys;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        seen.push_back(event->type());
        if (event->type() == QEvent::KeyPress)
            keys.push_back(static_cast<QKeyEvent*>(event)->key());
        return false;
    }
};

TEST_F(ShellHookTest, TheFaceNeverSeesARightPressOrTheMenuKey)
{
    m_window = makeWindow();
    EventRecorder recorder;
    // Filters installed later run first: the recorder sees what the hooks pass on.
    m_window->flash().installEventFilter(&recorder);
    QString error;
    ASSERT_TRUE(m_window->Load(error)) << error.toStdString();
    m_window->show();
    settle();

    QTest::mousePress(&m_window->flash(), Qt::RightButton, {}, QPoint(300, 100));
    QTest::mouseRelease(&m_window->flash(), Qt::RightButton, {}, QPoint(300, 100));
    QTest::keyClick(&m_window->flash(), Qt::Key_Menu);
    QTest::keyClick(&m_window->flash(), Qt::Key_A);

    const auto count
        = [&](QEvent::Type type) { return std::count(recorder.seen.begin(), recorder.seen.end(), type); };
    EXPECT_EQ(count(QEvent::MouseButtonPress), 0);
    EXPECT_EQ(count(QEvent::MouseButtonRelease), 1);
    EXPECT_EQ(recorder.keys, std::vector<int> { Qt::Key_A });

    m_window->hooks().StopHook();
    recorder.seen.clear();
    QTest::mousePress(&m_window->flash(), Qt::RightButton, {}, QPoint(300, 100));
    EXPECT_EQ(count(QEvent::MouseButtonPress), 1) << "the hooks are gone after the shutdown's removal";
}

// What the hooks keep from the face still opens the address field's own edit menu,
// on the release of the right button or of the menu key.
TEST_F(ShellHookTest, TheAddressFieldsMenuOpensOnTheReleaseOfTheRightButtonAndOfTheMenuKey)
{
    frmMain& window = start();
    QQuickItem* root = window.flash().rootObject();
    ASSERT_NE(root, nullptr);
    auto* field = root->findChild<QQuickItem*>(QStringLiteral("addressField"));
    auto* menu = root->findChild<QObject*>(QStringLiteral("addressMenu"));
    ASSERT_NE(field, nullptr);
    ASSERT_NE(menu, nullptr);
    const QPoint inField = field->mapToScene(QPointF(field->width() / 2, field->height() / 2)).toPoint();

    QTest::mouseClick(&window.flash(), Qt::RightButton, {}, QPoint(300, 20));
    EXPECT_FALSE(menu->property("visible").toBool()) << "outside the field there is no menu";

    QTest::mouseClick(&window.flash(), Qt::RightButton, {}, inField);
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu->property("visible").toBool(); }, 2000));
    QMetaObject::invokeMethod(menu, "close");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }, 2000));

    field->forceActiveFocus();
    QTest::keyClick(&window.flash(), Qt::Key_Menu);
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu->property("visible").toBool(); }, 2000));
}

void turnWheel(QWidget* target, int delta)
{
    const QPointF at(10, 10);
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &wheel);
}

TEST_F(ShellHookTest, TheWheelScrollsTheActiveGridOneLinePerTurn)
{
    frmMain& window = start();
    for (int i = 0; i < 40; ++i)
        window.list().AddItem(Supported + std::to_string(i), "f", "Waiting", "????");
    window.view().refreshList();
    DownloadGrid* grid = window.view().grid();
    QScrollBar* bar = grid->verticalScrollBar();
    bar->setValue(10);
    const int line = bar->singleStep();

    grid->setFocus();
    ASSERT_TRUE(grid->hasFocus());
    struct Turn {
        QWidget* where;
        int delta;
        int moved;
    };
    for (const Turn& turn : { Turn { grid->viewport(), 120, -line }, Turn { grid->viewport(), 240, -line },
             Turn { grid->viewport(), -120, line }, Turn { &window.flash(), -480, line },
             Turn { grid->verticalScrollBar(), -240, line }, Turn { grid->verticalScrollBar(), 120, -line },
             Turn { &window, 120, -line } }) {
        const int before = bar->value();
        turnWheel(turn.where, turn.delta);
        EXPECT_EQ(bar->value() - before, turn.moved) << turn.delta;
    }

    // With another control active the wheel over the face is the face's.
    window.flash().setFocus();
    const int before = bar->value();
    turnWheel(&window.flash(), 120);
    turnWheel(&window, -120);
    EXPECT_EQ(bar->value(), before);
}

} // namespace
