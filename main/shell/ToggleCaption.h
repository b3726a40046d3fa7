#pragma once

// The start/stop toggle's caption, which the tray menu's entry shows as the run goes.

#include "queue/RunState.h"

namespace togglecaption {
inline constexpr char Start[] = "Start Downloading";
inline constexpr char Stop[] = "Stop Downloading";

// "Stop Downloading" while a run is on; "Start Downloading" when idle and while a cancel winds down.
constexpr const char* of(RunState state)
{
    return state == RunState::Running ? Stop : Start;
}
} // namespace togglecaption
