#pragma once

// The message boxes as QMessageBox shows them, in the face's colours (the light
// face's or the dark one's, as the window wears), with the
// buttons of a known question named for what they do. A box is opened modal to the
// program's window and left to the event loop: no loop of its own runs while it
// waits, so whatever the loop drives (a run's transfers) goes on. A test queues the
// answers of the next boxes and reads back what was asked: a box with a queued
// answer is never shown, and with showing switched off no box is ever shown; either
// way the answer is given before the call returns.

#include "listview/Prompt.h"

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <deque>
#include <functional>
#include <vector>

class QWidget;

class MessageBoxPrompt : public Prompt {
public:
    struct Asked {
        QString text;
        QString title;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        // Asked by the program's close.
        bool atClose = false;
        // The captions of Yes and No where they are named for what they do; empty otherwise.
        QString yesText = {};
        QString noText = {};
    };

    // window: the one the boxes are modal to; without one they hold up the whole program
    // (but not its event loop). title: the program's own, for boxes that have none of their own.
    MessageBoxPrompt(QWidget* window, QString title);
    // The boxes still open go unanswered.
    ~MessageBoxPrompt() override;
    MessageBoxPrompt(const MessageBoxPrompt&) = delete;
    MessageBoxPrompt& operator=(const MessageBoxPrompt&) = delete;

    void warn(const std::string& text, const std::string& title, Icon icon) override;
    void ask(const std::string& text, Asker asker, Answered answered) override;
    void setDarkFace(bool dark) override;
    void dismiss() override;
    void withdrawQuestions() override;

    // The window the next boxes are modal to.
    void setWindow(QWidget* window) { m_window = window; }
    // Returns once no box is open any more, running the event loop meanwhile: for a message
    // that must be read before the program ends.
    void waitForAnswers();
    // The boxes on screen, waiting for their answers, oldest first.
    std::vector<QMessageBox*> openBoxes() const;

    // The next box is answered with button without being shown.
    void setNextAnswer(QMessageBox::StandardButton button);
    // Off: a box without a queued answer is not shown either; it gets its
    // default answer (OK, or No for a question).
    void setShowing(bool showing);
    // Every box asked for so far, in order, whether shown or answered.
    const std::vector<Asked>& asked() const { return m_asked; }
    // The caption of a question's button where it is named for what it does
    // ("Stop downloading" for Yes to the cancel question, "Quit and cancel" when the close
    // asks it); empty where Yes or No serve.
    static QString answerText(
        const QString& question, QMessageBox::StandardButton button, bool atClose = false);

private:
    using Pressed = std::function<void(QMessageBox::StandardButton)>;
    // Records the box, and answers it from the queue or by default, or shows it; pressed hears
    // the button chosen.
    void open(const Asked& box, QMessageBox::StandardButton defaultButton, Pressed pressed);
    QMessageBox* makeBox(const Asked& box, QMessageBox::StandardButton defaultButton) const;
    // The face's colours, and its picture of icon, as the theme has them now.
    void wearFace(QMessageBox& box, QMessageBox::Icon icon) const;

    QPointer<QWidget> m_window;
    QString m_title;
    std::deque<QMessageBox::StandardButton> m_answers;
    std::vector<Asked> m_asked;
    bool m_showing = true;
    bool m_dark = false;
    // The boxes on screen, while their answers are awaited; a box goes with its window.
    struct Open {
        QPointer<QMessageBox> box;
        // The box's own is gone once it shows the face's picture instead.
        QMessageBox::Icon icon;
    };
    std::vector<Open> m_open;
};
