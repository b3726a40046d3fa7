#include "transfer/ranges/WrittenRanges.h"

#include <algorithm>
#include <iterator>

WrittenRanges::WrittenRanges(const std::vector<ByteRange>& kept)
{
    for (const ByteRange& range : kept)
        add(range.begin, range.end);
}

void WrittenRanges::add(qint64 begin, qint64 end)
{
    if (end <= begin)
        return;
    auto at = std::ranges::lower_bound(m_ranges, begin, {}, &ByteRange::begin);
    if ((at != m_ranges.begin() && std::prev(at)->end > begin) || (at != m_ranges.end() && at->begin < end))
        m_overlap = true;
    at = m_ranges.insert(at, ByteRange { begin, end });
    // Ranges that touch or overlap become one.
    if (at != m_ranges.begin() && std::prev(at)->end >= at->begin) {
        std::prev(at)->end = std::max(std::prev(at)->end, at->end);
        at = std::prev(m_ranges.erase(at));
    }
    while (std::next(at) != m_ranges.end() && std::next(at)->begin <= at->end) {
        at->end = std::max(at->end, std::next(at)->end);
        m_ranges.erase(std::next(at));
    }
}

bool WrittenRanges::coverExactly(qint64 length) const
{
    return !m_overlap && m_ranges.size() == 1 && m_ranges.front() == ByteRange { 0, length };
}
