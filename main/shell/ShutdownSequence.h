#pragma once

// The window's orderly shutdown, in its order: a run under way is asked about first
// (and a No keeps the program going; the run goes on while the question waits), then the hooks go, the
// window's size is kept, the clipboard agent is told to exit, the menu goes, the list is saved and the event
// loop ends. From its first step on, nothing more is taken (no command, tray click,
// second start or second shutdown), also while the question about the run waits; an
// end asked by the system meanwhile takes the question away and ends regardless.

#include <functional>

class ListStore;
class Prompt;
class QTimer;
class QWidget;
class QueueRunner;
class SysTray;
class WindowGeometry;
class WindowScreen;
class modSettings;
class modhook;

class ShutdownSequence {
public:
    struct Parts {
        QWidget& window;
        QueueRunner& runner;
        WindowScreen& screen;
        Prompt& prompt;
        // The deferred exit of the tray menu.
        QTimer& tmrend;
        // Takes no more addresses from the clipboard agent.
        std::function<void()> stopIntake;
        modhook& hooks;
        WindowGeometry& geometry;
        std::function<void(bool bState)> Monitor;
        modSettings& settings;
        std::function<void()> unloadMenu;
        ListStore& store;
        SysTray& tray;
        // Ends the program's event loop with status 0.
        std::function<void()> quit;
    };

    explicit ShutdownSequence(Parts parts);

    // askAboutTheRun: false when the system asked the program to end, which a run does not hold up.
    void shutDown(bool askAboutTheRun);
    // The window could not be shown: nothing is taken, and there is nothing to shut down.
    void endUnshown() { m_stage = Stage::Ended; }
    // Under way or done: nothing more is taken.
    bool ended() const { return m_stage != Stage::Open; }

private:
    enum class Stage {
        Open,
        // The question about the run waits for its answer.
        AskingAboutRun,
        // The same, but the system asked the program to end meanwhile: it ends whatever the answer.
        AskingButEnding,
        Ended,
    };

    // The answer to the question about the run, which the run has acted on.
    void answeredAboutRun(bool yes);
    void close();

    Parts m_parts;
    Stage m_stage = Stage::Open;
};
