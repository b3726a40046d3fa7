#pragma once

// Keeps several items of a run under way at once, each one's synchronous work
// (its page, its HEAD, its transfer) in a fiber of its own on this thread: when
// one waits for its server, the others go on, and between their turns the event
// loop makes its pass, so the window's commands and timers run as during a
// single transfer. Items begin in the order they are handed over; as soon as one
// ends, the next begins.

#include <functional>

class MessagePump;

class SeveralAtOnce {
public:
    // One item's work, and what puts back what it expects each time it goes on.
    struct Work {
        std::function<void()> run;
        std::function<void()> entering;
    };
    // The work of the next item to begin; one with an empty run when none is left to begin now.
    using Next = std::function<Work()>;

    // Runs until nothing is under way and next gives nothing more, keeping up to jobs pieces
    // of work under way. Once stopped() says so, no more work begins; what is under way ends
    // its own way (a cancel reaches it through its own checks). Each pass of the event loop
    // goes through pump. Work that lets an exception escape ends alone; the exception is
    // rethrown when the run has wound down.
    void run(int jobs, const Next& next, const std::function<bool()>& stopped, MessagePump& pump);
};
