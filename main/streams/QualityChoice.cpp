/*
 * Picks in two passes: the richest candidate within the limit, then, only if none fits, the
 * smallest. Equal candidates go to the earlier one, and an empty list falls through both passes to
 * -1.
 */
#include "streams/QualityChoice.h"

int chooseQuality(const std::vector<QualityCandidate>& candidates, std::optional<int> heightLimit)
{
    int chosen = -1;
    const auto fits = [&](const QualityCandidate& candidate) {
        // With a limit of 720, heights 720 and 0 fit and 1080 does not.
        return !heightLimit || candidate.height == 0 || candidate.height <= *heightLimit;
    };
    for (int i = 0; i < int(candidates.size()); ++i) {
        if (fits(candidates[i]) && (chosen < 0 || candidates[i].bandwidth > candidates[chosen].bandwidth))
            chosen = i;
    }
    if (chosen >= 0)
        return chosen;
    // Every one is taller than the limit: the smallest picture, the leanest of those.
    for (int i = 0; i < int(candidates.size()); ++i) {
        const QualityCandidate& c = candidates[i];
        if (chosen < 0 || c.height < candidates[chosen].height
            || (c.height == candidates[chosen].height && c.bandwidth < candidates[chosen].bandwidth))
            chosen = i;
    }
    return chosen;
}
