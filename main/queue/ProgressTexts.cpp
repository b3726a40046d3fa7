/*
 * Builds status texts from the figures passed in, keeping no state between calls.
 */
#include "queue/ProgressTexts.h"

#include "format/FormatSize.h"
#include "queue/ItemTexts.h"

namespace progresstexts {

std::string preparing(std::int64_t progress)
{
    // A byte count this small still reads as a percentage: 80 gives "(80%)", 4096 the dots.
    if (progress <= 100)
        return std::string(itemtexts::PreparingPrefix) + " (" + std::to_string(progress) + "%)";
    return std::string(itemtexts::PreparingPrefix) + "...";
}

std::string transferred(std::int64_t progress)
{
    return std::to_string(progress);
}

std::string bytesSoFar(std::int64_t bytes)
{
    // A float holds whole numbers exactly only up to 16,777,216, so larger counts may be rounded.
    return FormatSize(static_cast<float>(bytes)) + itemtexts::SoFarSuffix;
}

std::string retrying(std::int64_t seconds, int retry, int retries)
{
    return itemtexts::RetryingPrefix + std::to_string(seconds) + " s (" + std::to_string(retry) + " of "
        + std::to_string(retries) + ")";
}

} // namespace progresstexts
