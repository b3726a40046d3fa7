#pragma once

// The message boxes as QMessageBox shows them, in the face's colours, with the
// buttons of a known question named for what they do. A test queues the answers of
// the next boxes and reads back what was asked: a box with a queued answer is
// never shown, and with showing switched off no box is ever shown, so that a
// test cannot block on a box that nobody answers.

#include "listview/Prompt.h"

#include <QMessageBox>
#include <QString>
#include <deque>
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

    // title: the program's own, for boxes that have none of their own.
    MessageBoxPrompt(QWidget* parent, QString title);

    void warn(const std::string& text, const std::string& title, Icon icon) override;
    bool confirm(const std::string& text) override;
    bool confirmAtClose(const std::string& text) override;
    void dismiss() override;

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
    QMessageBox::StandardButton ask(const Asked& box, QMessageBox::StandardButton defaultButton);
    bool askYesOrNo(const std::string& text, bool atClose);

    QWidget* m_parent;
    QString m_title;
    std::deque<QMessageBox::StandardButton> m_answers;
    std::vector<Asked> m_asked;
    bool m_showing = true;
    // The box on screen, while its answer is awaited.
    QMessageBox* m_open = nullptr;
};
