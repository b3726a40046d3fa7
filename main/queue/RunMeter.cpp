/*
 * Turns byte counts and elapsed time into speed and time left; measure works on the given numbers
 * alone, while progress feeds it the running transfer's clock.
 */
#include "queue/RunMeter.h"

#include <algorithm>

void RunMeter::measure(RunProgress& progress, std::int64_t bytesReceived, std::int64_t bytesDone,
    std::int64_t total, std::int64_t elapsedMs)
{
    if (elapsedMs <= 0 || bytesReceived < 0)
        return;
    progress.bytesPerSecond = bytesReceived * 1000 / elapsedMs;
    // The integer division above can give a speed of 0, which must not become a divisor.
    if (total > 0 && bytesDone >= 0 && progress.bytesPerSecond > 0) {
        // Rounded up: "0:00 left" only when nothing is.
        const std::int64_t rest = std::max<std::int64_t>(0, total - bytesDone);
        // With 1001 bytes left at 500 a second, 1500 / 500 gives 3 seconds.
        progress.secondsLeft = (rest + progress.bytesPerSecond - 1) / progress.bytesPerSecond;
    }
}

RunProgress RunMeter::progress(
    int item, int items, std::int64_t bytesReceived, std::int64_t bytesDone, std::int64_t total)
{
    RunProgress progress;
    progress.item = item;
    progress.items = items;
    progress.bytesDone = bytesDone;
    progress.bytesTotal = total;
    if (m_transfer.isValid())
        measure(progress, bytesReceived, bytesDone, total, m_transfer.elapsed());
    m_sinceShown.start();
    return progress;
}
