/*
 * Builds short progress texts: those of an item come from ItemState through statusTextOf, while
 * the run's line is put together here from a RunProgress, with duration writing its time left.
 */
#include "queue/ProgressTexts.h"

#include "format/FormatSize.h"
#include "queue/ItemState.h"
#include "queue/RunProgress.h"

namespace progresstexts {

std::string preparing(std::int64_t progress)
{
    return statusTextOf(ItemState::preparing(progress));
}

std::string transferred(std::int64_t progress)
{
    return statusTextOf(ItemState::transferred(progress));
}

std::string bytesSoFar(std::int64_t bytes)
{
    return statusTextOf(ItemState::bytesSoFar(bytes));
}

std::string retrying(std::int64_t seconds, int retry, int retries)
{
    return statusTextOf(ItemState::retrying(seconds, retry, retries));
}

std::string runProgress(const RunProgress& progress)
{
    std::string text = progress.downloading > 1
        ? std::to_string(progress.downloading) + " downloading"
        : "Item " + std::to_string(progress.item) + " of " + std::to_string(progress.items);
    // A negative figure is one not known and drops its part together with the separator; zero is
    // still shown.
    if (progress.bytesPerSecond >= 0)
        text += " \u00b7 " + FormatSize(static_cast<float>(progress.bytesPerSecond)) + "/s";
    if (progress.secondsLeft >= 0)
        text += " \u00b7 " + duration(progress.secondsLeft) + " left";
    return text;
}

std::string duration(std::int64_t seconds)
{
    const auto two = [](std::int64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    // From an hour on the minutes are padded too: 3729 seconds give 3729 / 3600 = 1, 62 % 60 = 2
    // and 3729 % 60 = 9, so "1:02:09".
    if (seconds >= 3600)
        return std::to_string(seconds / 3600) + ":" + two(seconds / 60 % 60) + ":" + two(seconds % 60);
    return std::to_string(seconds / 60) + ":" + two(seconds % 60);
}

} // namespace progresstexts
