#pragma once

// Which of a stream's variants (HLS) or representations (DASH) is fetched, by
// the "Quality" setting: the highest bandwidth, or the highest bandwidth whose
// picture is no taller than a limit. Where none is that small, the smallest.

#include <QtGlobal>
#include <optional>
#include <vector>

struct QualityCandidate {
    qint64 bandwidth = 0;
    // Picture height in lines, 0 when unknown (then it counts as fitting any limit).
    int height = 0;
};

// The index of the chosen candidate; -1 when there are none. heightLimit: nullopt for the best.
int chooseQuality(const std::vector<QualityCandidate>& candidates, std::optional<int> heightLimit);
