#pragma once

// The program's modal message boxes, behind a port so that a test can answer
// them: a message with an OK button, and a question with Yes and No.

#include "queue/QueueScreen.h"

#include <string>

class Prompt {
public:
    using Icon = QueueScreen::Icon;

    virtual ~Prompt() = default;

    // A message with an OK button; an empty title means the program's own.
    virtual void warn(const std::string& text, const std::string& title, Icon icon) = 0;
    // A question with Yes and No buttons under the program's own title; true for Yes.
    virtual bool confirm(const std::string& text) = 0;
    // The same question asked by the program's close, whose answer also decides whether the
    // program quits: its buttons may say so.
    virtual bool confirmAtClose(const std::string& text) = 0;
    // Closes a box that waits for its answer as if its default were chosen: for a
    // session that ends while a question is open. Nothing when no box is open.
    virtual void dismiss() = 0;
};
