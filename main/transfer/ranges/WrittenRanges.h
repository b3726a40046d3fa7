#pragma once

// The bytes of a file that have been written, as ranges in order and apart, and
// whether any byte was written twice: a file is whole only when its ranges are
// the file exactly once.

#include "transfer/ranges/RangePlan.h"

#include <vector>

class WrittenRanges {
public:
    explicit WrittenRanges(const std::vector<ByteRange>& kept = {});

    // Bytes [begin, end) were written.
    void add(qint64 begin, qint64 end);
    const std::vector<ByteRange>& ranges() const { return m_ranges; }
    // No hole, no byte twice, nothing beyond: [0, length) once.
    bool coverExactly(qint64 length) const;

private:
    std::vector<ByteRange> m_ranges;
    bool m_overlap = false;
};
