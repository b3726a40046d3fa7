#pragma once

// Runs pieces of synchronous work side by side on this thread, each on a stack
// of its own. Work that waits lets the event loop through its MessagePump; inside
// a fiber that pass goes back to the round instead, which moves the next piece
// of work on, and the one who drives the rounds makes the event loop's pass
// between them. Nothing runs at the same time as anything else, so the pieces
// share the program's objects as one synchronous task would, and each of them
// is written as if it were alone.

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class Fibers {
public:
    // Each piece of work gets a stack of stackBytes (reserved, and touched only as it grows).
    explicit Fibers(std::size_t stackBytes = 8 * 1024 * 1024);
    // Every piece of work must have ended.
    ~Fibers();
    Fibers(const Fibers&) = delete;
    Fibers& operator=(const Fibers&) = delete;

    // Takes work in; it begins at the next round. entering, when given, runs each time just
    // before the work goes on (its first start too), outside it: to put back what the work
    // expects to find, which other work may have changed meanwhile. False when no stack
    // could be made for it.
    bool start(std::function<void()> work, std::function<void()> entering = {});
    // Moves each piece of work on until it waits again or ends, in the order they were started.
    // Work that let an exception escape has ended; the exception is rethrown here, once the
    // others have had their turn.
    void round();
    std::size_t running() const { return m_fibers.size(); }

    // Inside a piece of work: goes back to the round, and returns when the next round
    // resumes it; right after a wait for activity (below) it returns at once, as the round
    // has just let the others go on. Outside any: false at once, and the caller waits its
    // own way.
    static bool yieldToOthers();
    // Inside a piece of work that has nothing to do until something outside happens (its
    // network answers): goes back to the round as yieldToOthers does. A round in which every
    // piece of work went back so ends with the wait of the first of them, called once; so
    // pieces waiting on one network do not each wait their turn while the answers of the
    // others arrive. Outside any: false at once, and the caller waits its own way.
    static bool yieldUntilActivity(const std::function<void()>& wait);
    static bool insideOne();

private:
    struct Fiber;
    static void entry();
    // From inside fiber back to the round; returns when a round resumes it.
    static void switchToRound(Fiber& fiber);
    // The piece of work running now on this thread; null outside any.
    static thread_local Fiber* t_current;

    std::size_t m_stackBytes;
    std::vector<std::unique_ptr<Fiber>> m_fibers;
};
