#include "queue/ProgressTexts.h"

#include "queue/ItemState.h"

namespace progresstexts {

std::string preparing(std::int64_t progress)
{
    return StatusText(ItemState::preparing(progress));
}

std::string transferred(std::int64_t progress)
{
    return StatusText(ItemState::transferred(progress));
}

std::string bytesSoFar(std::int64_t bytes)
{
    return StatusText(ItemState::bytesSoFar(bytes));
}

std::string retrying(std::int64_t seconds, int retry, int retries)
{
    return StatusText(ItemState::retrying(seconds, retry, retries));
}

} // namespace progresstexts
