#include "queue/ProgressTexts.h"

#include "queue/ItemState.h"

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

} // namespace progresstexts
