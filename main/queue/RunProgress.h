#pragma once

// What a run tells its screen about itself: where it is and how fast the
// current file comes, and at its end what it did.

#include <cstdint>

struct RunProgress {
    // The 1-based position of the item being worked on, of the items in the list.
    int item = 0;
    int items = 0;
    // The current file's speed since its transfer began, and the time its rest will take
    // at that speed; -1 while unknown (no transfer yet, or no size to go by).
    std::int64_t bytesPerSecond = -1;
    std::int64_t secondsLeft = -1;
    // With several items at once: how many transfer now. The speed is then theirs together,
    // and the time left the time their rests take at it.
    int downloading = 0;
    // Bytes of the current file so far, and its whole size; -1 while unknown.
    std::int64_t bytesDone = -1;
    std::int64_t bytesTotal = -1;
};

struct RunSummary {
    // Items that this run ended "Complete" and "ERROR".
    int complete = 0;
    int failed = 0;
    // The run ended at a confirmed cancel.
    bool cancelled = false;
};
