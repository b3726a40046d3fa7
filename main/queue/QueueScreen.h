#pragma once

// What the queue runner needs of the screen that shows the list: the window
// draws it with its grid, face and message boxes, the terminal with text.

#include "queue/DownloadItem.h"
#include "queue/RunProgress.h"
#include "queue/RunState.h"

#include <functional>
#include <string>

class QueueScreen {
public:
    enum class Icon { Information, Warning, Question, Critical };
    // Hears the answer to a question: true for Yes.
    using Answered = std::function<void(bool yes)>;

    virtual ~QueueScreen() = default;

    // Shows the list as it is now, after a command changed it. (The run's own changes reach a
    // screen through the list's change signals.)
    virtual void refreshList() = 0;
    // The run works on the item of id from now on (None: on no item); a screen that shows the
    // list may keep its row in view.
    virtual void showCurrentItem(ItemId id) { (void)id; }
    // The start/stop toggle's state changed.
    virtual void showRunState(RunState state) = 0;
    // A start found the list empty: whatever asked for it shows the toggle as it was.
    virtual void showStartRefused() = 0;
    // A message with an OK button; an empty title means the program's own.
    virtual void warn(const std::string& text, const std::string& title, Icon icon) = 0;
    // A question with Yes and No buttons and no title of its own. answered hears the answer
    // once it is given, which may be before ask returns (a screen that needs nobody to answer);
    // a screen that shows the question keeps the run going meanwhile.
    virtual void ask(const std::string& text, Answered answered) = 0;
    // What the question on screen asked about has ended: a screen that shows it closes it, as
    // if its default (No) were chosen.
    virtual void withdrawQuestion() { }
    // Where the run is: at each item, and now and then during its transfer.
    virtual void showRunProgress(const RunProgress& progress) { (void)progress; }
    // What the run did, when it has ended.
    virtual void showRunSummary(const RunSummary& summary) { (void)summary; }
    // A short word about what just happened to the list, such as an address already in it;
    // the window shows it for a while in its status line.
    virtual void showNotice(const std::string& text) { (void)text; }
    // Addresses were just listed as "Link is not supported"; a screen with a status line names
    // the switch that would try them (itemtexts::NotSupportedHint).
    virtual void showNotSupported(int count) { (void)count; }
    // Why the item of id (with several at once not always the one the run took last) is about
    // to end "ERROR", for a screen that has room to say so; the list itself shows only the status.
    virtual void explainFailure(ItemId id, const std::string& reason)
    {
        (void)id;
        (void)reason;
    }
};
