// The window's message boxes and its folder chooser during a run against the loopback server,
// shown for real on the offscreen platform: while one waits for its answer, every transfer
// goes on.

#include "listview/DownloadGrid.h"
#include "listview/DownloadListController.h"
#include "queue/DownloadList.h"
#include "shell/FlashHost.h"
#include "shell/frmMenu.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/VideoPages.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <ostream>

namespace {

// 400 kB at 40 kB/s: ten seconds of transfer for each item, reporting all along.
constexpr std::size_t VideoBytes = 400000;

class QuestionDuringRunTest : public ShellTest {
protected:
    // Starts a run of items, simultaneous of them at once, and calls action once each of
    // those shows a transfer's percentage.
    frmMain& runUntilAllTransfer(int items, int simultaneous, std::function<void()> action)
    {
        storeSetting(QStringLiteral("Simultaneous Downloads"), QString::number(simultaneous));
        frmMain& window = start();
        window.settings().ChooseDownloadFolder(m_home.filePath(QStringLiteral("videos")));
        QStringList pages;
        for (int i = 1; i <= items; ++i) {
            const std::string name = "steady" + std::to_string(i) + ".flv";
            ScriptedResponse steady = ScriptedResponse::ok(std::string(VideoBytes, 'v'), "video/x-flv");
            steady.bytesPerSecond = m_bytesPerSecond;
            m_server.route("GET", "/v/" + name, steady);
            pages << QString::fromStdString(servePutFilePage(m_server, name, "/v/" + name));
        }
        window.addAddresses(pages);
        auto* poll = new QTimer(&window);
        QObject::connect(
            poll, &QTimer::timeout, poll, [poll, &window, simultaneous, action = std::move(action)] {
                for (int i = 0; i < simultaneous; ++i) {
                    if (window.list().at(i).state.phase != ItemPhase::Transferring
                        || window.list().at(i).state.percent() < 1)
                        return;
                }
                poll->stop();
                poll->deleteLater();
                action();
            });
        poll->start(2);
        window.Flash_FSCommand(QStringLiteral("IDC_FS_startDownload"), {});
        return window;
    }

    // The percentages of the first count items.
    static std::vector<int> percents(frmMain& window, int count)
    {
        std::vector<int> shown;
        shown.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            shown.push_back(window.list().at(i).state.percent());
        return shown;
    }

    QAbstractButton* button(QMessageBox::StandardButton which) const
    {
        const std::vector<QMessageBox*> open = m_prompt.openBoxes();
        return open.empty() ? nullptr : open.back()->button(which);
    }

    LoopbackServer m_server;
    // Ten seconds a video unless a test wants it sooner.
    std::size_t m_bytesPerSecond = 40000;
};

struct BoxCase {
    const char* name;
    int simultaneous;
    // Opens the box, as the user or the program would during the run.
    std::function<void(frmMain&, MessageBoxPrompt&)> open;
    // The box's text, or the dialog's title.
    const char* text;
    // The answer that lets the run go on; Cancel for a dialog other than a box.
    QMessageBox::StandardButton keep;
};

void PrintTo(const BoxCase& c, std::ostream* out)
{
    *out << c.name;
}

void pressStop(frmMain& window, MessageBoxPrompt&)
{
    window.Flash_FSCommand(QStringLiteral("IDC_FS_stopDownload"), {});
}

void closeWindow(frmMain& window, MessageBoxPrompt&)
{
    window.Flash_FSCommand(QStringLiteral("IDC_FS_Close"), {});
}

void removeFirstRow(frmMain& window, MessageBoxPrompt&)
{
    DownloadGrid* grid = window.view().grid();
    grid->setFocus();
    grid->selectionModel()->select(grid->model()->index(0, 1), QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(grid, Qt::Key_Delete);
}

void browseForFolder(frmMain& window, MessageBoxPrompt&)
{
    window.Flash_FSCommand(QStringLiteral("ID_FS_downloadBrowse"), {});
}

void warnOfSomething(frmMain&, MessageBoxPrompt& prompt)
{
    prompt.warn("Something went wrong beside the run.", "", Prompt::Icon::Warning);
}

const BoxCase BoxCases[] = {
    { "TheStopQuestion", 1, pressStop, "Are you sure that you want to cancel downloading?", QMessageBox::No },
    { "TheStopQuestionWithTwoAtOnce", 2, pressStop, "Are you sure that you want to cancel downloading?",
        QMessageBox::No },
    { "TheClosesQuestion", 2, closeWindow, "Are you sure that you want to cancel downloading?",
        QMessageBox::No },
    { "TheQuestionBeforeRemovingARunningItem", 2, removeFirstRow,
        "Remove 1 item and its unfinished download?", QMessageBox::No },
    { "AWarning", 1, warnOfSomething, "Something went wrong beside the run.", QMessageBox::Ok },
    { "TheFolderChooser", 2, browseForFolder, "Please select the desired Download directory then press Ok.",
        QMessageBox::Cancel },
};

class EveryBoxDuringARun : public QuestionDuringRunTest, public testing::WithParamInterface<BoxCase> { };

TEST_P(EveryBoxDuringARun, LetsEveryTransferGoOnWhileItWaits)
{
    const BoxCase& c = GetParam();
    m_prompt.setShowing(true);
    m_realChooser = true;
    std::vector<int> atOpen;
    std::vector<int> secondLater;
    QString shownText;
    bool runGoesOn = false;
    frmMain* shown = nullptr;
    frmMain& window = runUntilAllTransfer(c.simultaneous + 1, c.simultaneous, [&] {
        // A second from now, whatever the box does meanwhile.
        QTimer::singleShot(1000, shown, [&] {
            secondLater = percents(*shown, c.simultaneous);
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            if (auto* box = qobject_cast<QMessageBox*>(dialog))
                box->button(c.keep)->click();
            else
                dialog->reject();
            runGoesOn = !shown->ended() && shown->runner().runState() == RunState::Running
                && QApplication::activeModalWidget() == nullptr;
            // Then the run is stopped, which ends the case.
            m_prompt.setNextAnswer(QMessageBox::Yes);
            shown->runner().ToggleDownloading();
        });
        atOpen = percents(*shown, c.simultaneous);
        c.open(*shown, m_prompt);
        EXPECT_LE(m_prompt.openBoxes().size(), 1u);
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "nothing waits for an answer";
        // It holds up the window, and nothing else.
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        auto* box = qobject_cast<QMessageBox*>(dialog);
        shownText = box ? box->text() : dialog->windowTitle();
    });
    shown = &window;
    QSignalSpy ended(&window.runner(), &QueueRunner::runEnded);
    ASSERT_TRUE(ended.wait(20000));

    EXPECT_EQ(shownText, QString::fromLatin1(c.text));
    ASSERT_EQ(secondLater.size(), atOpen.size()) << "the box was never answered";
    for (std::size_t i = 0; i < atOpen.size(); ++i) {
        // A second at 40 kB/s is 10% of each video; half of that is enough to tell.
        EXPECT_GE(secondLater[i] - atOpen[i], 5)
            << "item " << i + 1 << " stood still while the box waited, at " << atOpen[i] << "% and "
            << secondLater[i] << "%";
    }
    EXPECT_TRUE(runGoesOn);
    EXPECT_FALSE(window.ended());
    EXPECT_EQ(window.list().count(), c.simultaneous + 1);
}

INSTANTIATE_TEST_SUITE_P(QuestionDuringRunTest, EveryBoxDuringARun, testing::ValuesIn(BoxCases),
    [](const testing::TestParamInfo<BoxCase>& param) { return std::string(param.param.name); });

// The tray's menu is not held up by a box on the window: its Stop asks no second question
// while one waits, and its Exit waits for the same answer, a Yes to which stops the run and
// then the program.
TEST_F(QuestionDuringRunTest, TheTrayWhileTheStopQuestionWaitsAsksNothingMore)
{
    m_prompt.setShowing(true);
    std::size_t boxesAfterTray = 0;
    std::string toggleWhileAsking;
    QString entryWhileAsking;
    bool endedBeforeTheAnswer = true;
    frmMain* shown = nullptr;
    frmMain& window = runUntilAllTransfer(2, 2, [&] {
        pressStop(*shown, m_prompt);
        shown->menu().mnuDownload()->trigger();
        shown->menu().mnuExit()->trigger();
        boxesAfterTray = m_prompt.openBoxes().size();
        toggleWhileAsking = faceVariable("startDownload");
        entryWhileAsking = shown->menu().mnuDownload()->text();
        endedBeforeTheAnswer = m_quits > 0;
        QTimer::singleShot(300, shown, [this] { button(QMessageBox::Yes)->click(); });
    });
    shown = &window;
    QSignalSpy ended(&window.runner(), &QueueRunner::runEnded);
    ASSERT_TRUE(ended.wait(20000));

    EXPECT_EQ(boxesAfterTray, 1u);
    EXPECT_EQ(m_prompt.asked().size(), 1u);
    EXPECT_EQ(m_prompt.asked()[0].yesText, QStringLiteral("Stop downloading"));
    // The toggle still shows the run until the answer.
    EXPECT_EQ(toggleWhileAsking, "0");
    EXPECT_EQ(entryWhileAsking, QStringLiteral("Stop Downloading"));
    EXPECT_FALSE(endedBeforeTheAnswer);
    EXPECT_TRUE(window.ended());
    EXPECT_EQ(m_quits, 1);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(window.list().at(i).statusText(), "Cancelled") << i;
}

struct OutlivedCase {
    const char* name;
    std::function<void(frmMain&, MessageBoxPrompt&)> open;
    // The box is still there when the run has ended.
    bool stays;
};

void PrintTo(const OutlivedCase& c, std::ostream* out)
{
    *out << c.name;
}

const OutlivedCase OutlivedCases[] = {
    // It would ask to cancel a run that is no more.
    { "TheStopQuestionGoesWithTheRun", pressStop, false },
    // Its answer still says whether the program ends.
    { "TheClosesQuestionStays", closeWindow, true },
};

class AQuestionTheRunOutlives : public QuestionDuringRunTest,
                                public testing::WithParamInterface<OutlivedCase> { };

TEST_P(AQuestionTheRunOutlives, IsTakenOffTheScreenUnlessItsAnswerStillMatters)
{
    const OutlivedCase& c = GetParam();
    m_prompt.setShowing(true);
    // A second for the video: it ends while the question waits.
    m_bytesPerSecond = 400000;
    frmMain* shown = nullptr;
    frmMain& window = runUntilAllTransfer(1, 1, [&] { c.open(*shown, m_prompt); });
    shown = &window;
    QSignalSpy ended(&window.runner(), &QueueRunner::runEnded);
    ASSERT_TRUE(ended.wait(20000));
    QCoreApplication::processEvents();

    ASSERT_EQ(m_prompt.asked().size(), 1u);
    EXPECT_EQ(window.list().at(0).statusText(), "Complete");
    EXPECT_EQ(m_prompt.openBoxes().size(), c.stays ? 1u : 0u);
    EXPECT_EQ(window.runner().runState(), RunState::Idle);
    EXPECT_EQ(faceVariable("startDownload"), "1");
    EXPECT_EQ(m_quits, 0);
    if (c.stays) {
        button(QMessageBox::Yes)->click();
        EXPECT_EQ(m_quits, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(QuestionDuringRunTest, AQuestionTheRunOutlives, testing::ValuesIn(OutlivedCases),
    [](const testing::TestParamInfo<OutlivedCase>& param) { return std::string(param.param.name); });

} // namespace
