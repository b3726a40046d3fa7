#pragma once

// The program's message boxes, behind a port so that a test can answer them: a message
// with an OK button, and a question with Yes and No. Neither waits for its answer: the
// box stays on screen while everything else goes on, a run's transfers too, and a
// question's answer comes back later through its callback.

#include "queue/QueueScreen.h"

#include <functional>
#include <string>

class Prompt {
public:
    using Icon = QueueScreen::Icon;
    using Answered = QueueScreen::Answered;
    // Who asks a question: the program's close, whose answer also decides whether the
    // program quits, may have its buttons say so.
    enum class Asker { Command, Close };

    virtual ~Prompt() = default;

    // A message with an OK button; an empty title means the program's own.
    virtual void warn(const std::string& text, const std::string& title, Icon icon) = 0;
    // A question with Yes and No buttons under the program's own title. answered hears the
    // answer (true for Yes) once it is given, which may be before ask returns.
    virtual void ask(const std::string& text, Asker asker, Answered answered) = 0;
    // The face's theme, which the boxes wear from now on, those on screen too.
    virtual void setDarkFace(bool dark) = 0;
    // Closes every box that waits for its answer as if its default were chosen: for a
    // session that ends while a question is open. Nothing when no box is open.
    virtual void dismiss() = 0;
    // Closes the questions that wait for their answer as if their default were chosen, and
    // leaves the messages for the user to read: for a question that what it asked about,
    // ending meanwhile, has made moot.
    virtual void withdrawQuestions() = 0;
};
