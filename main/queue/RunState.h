#pragma once

// Where the start/stop toggle stands. A confirmed cancel sets the toggle back
// at once, while the run itself winds down until its next look at the
// request: that is Cancelling. Each screen shows a state in its own way.
enum class RunState {
    Idle,
    Running,
    Cancelling,
};
