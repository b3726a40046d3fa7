#pragma once

// What an item of the download list is doing, as data: its phase, the figures
// of a phase under way and why it failed. The status text that the grid, the
// terminal and the saved list show is made from it by statusTextOf alone, and a
// text written by an older program is read back by readStatusText.

#include <cstdint>
#include <string>
#include <string_view>

enum class ItemPhase {
    Waiting, // "Waiting"
    Preparing, // the page is fetched: "Preparing (45%)", "Preparing..."
    Transferring, // "Start Downloading...", then "45" (a bar), or "1.2 MBso far.."
    Retrying, // "Retrying in 4 s (2 of 5)"
    Complete, // "Complete"
    Failed, // "ERROR"
    Cancelled, // "Cancelled"
    Unsupported, // "Link is not supported"
    Other, // a text of someone else's, given as such: shown as given, still to be done
};

struct ItemState {
    ItemPhase phase = ItemPhase::Waiting;
    // Preparing: the page fetch's percentage (bytes beyond 100). Transferring: the
    // percentage done, or the bytes when the server gave no size; NoProgress before the
    // first report.
    std::int64_t progress = 0;
    // Transferring: the server gave no size, so the bytes so far are shown as a size.
    bool sizeUnknown = false;
    // Retrying: the seconds left before the request is asked again, this retry, of how many.
    std::int64_t secondsLeft = 0;
    int retry = 0;
    int retries = 0;
    // Failed: why, for a screen with room for it (the status shows "ERROR" only). Other: the
    // text as given. Transferring with sizeUnknown: the size as an older text wrote it.
    std::string detail;

    static constexpr std::int64_t NoProgress = -1;

    static ItemState waiting() { return {}; }
    static ItemState preparing(std::int64_t progress);
    // The page has arrived; the transfer of the video comes next.
    static ItemState startingTransfer();
    static ItemState transferred(std::int64_t progress);
    static ItemState bytesSoFar(std::int64_t bytes);
    static ItemState retrying(std::int64_t secondsLeft, int retry, int retries);
    static ItemState complete() { return withPhase(ItemPhase::Complete); }
    static ItemState failed(std::string reason = {});
    static ItemState cancelled() { return withPhase(ItemPhase::Cancelled); }
    static ItemState unsupported() { return withPhase(ItemPhase::Unsupported); }
    static ItemState other(std::string text);

    // The states that a run passes over.
    bool isFinished() const { return phase == ItemPhase::Complete || phase == ItemPhase::Failed; }
    // A complete item, whose file the user may open (and rename with it).
    bool opensFile() const { return phase == ItemPhase::Complete; }
    // A failed or cancelled item, which the user may ask to be tried again.
    bool isRetryable() const { return phase == ItemPhase::Failed || phase == ItemPhase::Cancelled; }
    // A transfer that reports a figure the grid draws as a bar.
    bool showsBar() const { return phase == ItemPhase::Transferring && !sizeUnknown && progress >= 0; }
    // The bar's percentage, clamped to 0..100.
    int percent() const;

    bool operator==(const ItemState&) const = default;

private:
    static ItemState withPhase(ItemPhase phase);
};

// The text that every screen and the saved list show for a state.
std::string statusTextOf(const ItemState& state);
// The state that a status text names; a text that no state makes is kept as Other.
ItemState readStatusText(std::string_view text);
