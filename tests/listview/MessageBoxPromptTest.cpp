/*
 * Checks the three ways in which a MessageBoxPrompt comes to its answer: from answers queued
 * beforehand, without showing anything, and from a real modal box whose button is pressed. The
 * tests call confirm() or warn() and then mostly read asked(), the record of the boxes with their
 * text, title, icon and buttons. Answers have to be queued, or showing switched off, before the
 * call, since a shown box blocks until somebody presses a button.
 */
#include "listview/MessageBoxPrompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(MessageBoxPrompt, QueuedAnswersAreGivenInOrderAndEveryBoxIsRecorded)
{
    MessageBoxPrompt prompt(nullptr, QStringLiteral("Tarvik"));
    prompt.setNextAnswer(QMessageBox::Yes);
    prompt.setNextAnswer(QMessageBox::No);
    // The third answer is for warn(): three boxes follow, and one left without an answer would
    // open and wait.
    prompt.setNextAnswer(QMessageBox::Ok);

    EXPECT_TRUE(prompt.confirm("Are you sure that you want to cancel downloading?"));
    EXPECT_FALSE(prompt.confirm("Again?"));
    prompt.warn("Please add video URL's first.", "Empty List", Prompt::Icon::Warning);

    ASSERT_EQ(prompt.asked().size(), 3u);
    const MessageBoxPrompt::Asked& question = prompt.asked()[0];
    EXPECT_EQ(question.text, QStringLiteral("Are you sure that you want to cancel downloading?"));
    EXPECT_EQ(question.title, QStringLiteral("Tarvik"));
    EXPECT_EQ(question.icon, QMessageBox::Question);
    EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::No);
    const MessageBoxPrompt::Asked& warning = prompt.asked()[2];
    EXPECT_EQ(warning.title, QStringLiteral("Empty List"));
    EXPECT_EQ(warning.icon, QMessageBox::Warning);
    EXPECT_EQ(warning.buttons, QMessageBox::Ok);
}

TEST(MessageBoxPrompt, AWarningWithoutATitleHasTheProgramsAndEachIconItsOwn)
{
    MessageBoxPrompt prompt(nullptr, QStringLiteral("Tarvik"));
    prompt.setShowing(false);
    const std::pair<Prompt::Icon, QMessageBox::Icon> icons[] = {
        { Prompt::Icon::Information, QMessageBox::Information },
        { Prompt::Icon::Warning, QMessageBox::Warning },
        { Prompt::Icon::Question, QMessageBox::Question },
        { Prompt::Icon::Critical, QMessageBox::Critical },
    };
    for (const auto& [icon, boxIcon] : icons) {
        prompt.warn("text", "", icon);
        EXPECT_EQ(prompt.asked().back().icon, boxIcon);
        EXPECT_EQ(prompt.asked().back().title, QStringLiteral("Tarvik"));
    }
}

TEST(MessageBoxPrompt, WithoutShowingAQuestionIsAnsweredNo)
{
    MessageBoxPrompt prompt(nullptr, QStringLiteral("Tarvik"));
    prompt.setShowing(false);
    EXPECT_FALSE(prompt.confirm("Are you sure that you want to cancel downloading?"));
    // The question is recorded although no box was shown.
    EXPECT_EQ(prompt.asked().size(), 1u);
}

TEST(MessageBoxPrompt, AShownBoxTakesTheButtonThatThePersonPresses)
{
    MessageBoxPrompt prompt(nullptr, QStringLiteral("Tarvik"));
    QString shownText;
    // Set before confirm(), which does not return while the box is open. The timer fires inside
    // the box's own event loop, finds it as the active modal widget and presses Yes, which lets
    // confirm() return true.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shownText = box->text();
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Tarvik"));
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_TRUE(prompt.confirm("Cancel?"));
    EXPECT_EQ(shownText, QStringLiteral("Cancel?"));
}

} // namespace
