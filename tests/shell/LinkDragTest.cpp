// Links dragged from another program onto the list, through the X server's own
// drag and drop, with the mouse driven by xdotool on a desktop of the test's own.

#include "listview/DownloadGrid.h"
#include "listview/DownloadListController.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/ServerProcess.h"

#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using LinkDragTest = ShellTest;

// The window's event loop runs while xdotool does: the drag's messages between the two
// programs go on meanwhile.
bool mouse(const QStringList& arguments)
{
    QProcess tool;
    tool.start(ServerProcess::find(QStringLiteral("xdotool")), arguments);
    if (!tool.waitForStarted())
        return false;
    for (int i = 0; i < 200 && tool.state() != QProcess::NotRunning; ++i)
        QTest::qWait(10);
    return tool.state() == QProcess::NotRunning && tool.exitStatus() == QProcess::NormalExit
        && tool.exitCode() == 0;
}

bool moveTo(const QPoint& point)
{
    return mouse({ QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()) });
}

TEST_F(LinkDragTest, LinksDraggedFromAnotherProgramOntoTheListAreAdded)
{
    ASSERT_FALSE(ServerProcess::find(QStringLiteral("xdotool")).isEmpty())
        << ServerProcess::missingText("xdotool", "xdotool");
    frmMain& window = start();
    window.move(300, 200);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(300);

    QProcess source;
    source.start(QStringLiteral(TARVIK_LINK_DRAG_SOURCE),
        { QStringLiteral("http://www.putfile.com/v/dragged"),
            QStringLiteral("https://www.youtube.com/watch?v=d") });
    ASSERT_TRUE(source.waitForStarted()) << "the drag source did not start";
    for (int i = 0; i < 100 && !source.canReadLine(); ++i)
        QTest::qWait(50);
    const QStringList ready = QString::fromUtf8(source.readLine()).split(u' ');
    ASSERT_EQ(ready.value(0), QStringLiteral("ready")) << "the drag source never showed its window";
    const QPoint from(ready.value(1).toInt(), ready.value(2).toInt());
    QWidget* list = window.view().grid()->viewport();
    const QPoint to = list->mapToGlobal(list->rect().center());

    ASSERT_TRUE(moveTo(from));
    QTest::qWait(100);
    ASSERT_TRUE(mouse({ QStringLiteral("mousedown"), QStringLiteral("1") }));
    QTest::qWait(100);
    // The drag begins past the start distance, then crosses to the list, as a hand moves.
    for (int step = 1; step <= 10; ++step) {
        ASSERT_TRUE(moveTo(from + (to - from) * step / 10));
        QTest::qWait(60);
    }
    QTest::qWait(200);
    ASSERT_TRUE(mouse({ QStringLiteral("mouseup"), QStringLiteral("1") }));

    for (int i = 0; i < 100 && window.list().count() < 2; ++i)
        QTest::qWait(50);
    ASSERT_EQ(window.list().count(), 2) << "from " << from.x() << "," << from.y() << " to " << to.x() << ","
                                        << to.y() << "; the source said: " << source.readAll().toStdString()
                                        << source.readAllStandardError().toStdString();
    EXPECT_EQ(window.list().at(0).Video_URL, "http://www.putfile.com/v/dragged");
    EXPECT_EQ(window.list().at(1).Video_URL, "https://www.youtube.com/watch?v=d");
    // The source hears that its links were copied; the window answers it meanwhile.
    for (int i = 0; i < 100 && source.state() != QProcess::NotRunning; ++i)
        QTest::qWait(50);
    ASSERT_EQ(source.state(), QProcess::NotRunning);
    EXPECT_EQ(
        QString::fromUtf8(source.readAll()).trimmed(), QStringLiteral("dropped %1").arg(int(Qt::CopyAction)));
}

} // namespace
