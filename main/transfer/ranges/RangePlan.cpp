/*
 * Keeps account of which bytes of a file are still missing and which request is to bring them. The
 * gaps between the ranges already there become pieces; take() hands one out as owned, advance()
 * moves its next forward as bytes come in, and release() gives up the rest. Within a piece begin
 * <= next <= end holds, and reach tells how far its request would deliver, which may lie beyond
 * end after a cut. Pieces are emptied here but not erased, so their ids can still be found.
 */
#include "transfer/ranges/RangePlan.h"

#include <algorithm>

RangePlan::RangePlan(qint64 length, std::vector<ByteRange> done)
    : m_length(std::max<qint64>(length, 0))
{
    // A range that lies outside the file or runs backwards becomes empty here and is erased below;
    // in a file of 100 bytes, 90 to 120 becomes 90 to 100.
    for (ByteRange& range : done) {
        range.begin = std::clamp<qint64>(range.begin, 0, m_length);
        range.end = std::clamp<qint64>(range.end, range.begin, m_length);
    }
    std::erase_if(done, [](const ByteRange& range) { return range.size() == 0; });
    std::ranges::sort(done, {}, &ByteRange::begin);
    // Each range is compared with the last merged one only, which is why they are sorted first.
    // Touching ranges join too, and max keeps the longer end when one range lies inside another.
    for (const ByteRange& range : done) {
        if (!m_doneBefore.empty() && range.begin <= m_doneBefore.back().end)
            m_doneBefore.back().end = std::max(m_doneBefore.back().end, range.end);
        else
            m_doneBefore.push_back(range);
    }
    qint64 position = 0;
    const auto addGap = [this](qint64 begin, qint64 end) {
        if (end > begin)
            m_pieces.push_back(Piece { m_nextId++, begin, begin, end, end, false });
    };
    // With 100 bytes and 20 to 40 and 60 to 100 done, the pieces are 0 to 20 and 40 to 60; the
    // last call adds nothing.
    for (const ByteRange& range : m_doneBefore) {
        addGap(position, range.begin);
        position = range.end;
    }
    addGap(position, m_length);
}

RangePlan::Piece* RangePlan::find(int id)
{
    const auto found = std::ranges::find(m_pieces, id, &Piece::id);
    return found == m_pieces.end() ? nullptr : &*found;
}

std::size_t RangePlan::indexOf(const Piece& piece) const
{
    return std::size_t(&piece - m_pieces.data());
}

// Splits a piece at a position no lower than its next, so that received bytes stay with it. The
// first part keeps its id and its reach, since its request still runs on past the cut. The rest is
// returned as a copy.
RangePlan::Piece RangePlan::cut(std::size_t index, qint64 at, bool owned)
{
    Piece& piece = m_pieces[index];
    const Piece rest { m_nextId++, at, at, piece.end, piece.end, owned };
    piece.end = at;
    // Invalidates every reference into the pieces.
    m_pieces.push_back(rest);
    return rest;
}

const RangePlan::Piece* RangePlan::piece(int id) const
{
    const auto found = std::ranges::find(m_pieces, id, &Piece::id);
    return found == m_pieces.end() ? nullptr : &*found;
}

bool RangePlan::canTake(qint64 minSize) const
{
    for (const Piece& candidate : m_pieces) {
        const qint64 left = candidate.end - candidate.next;
        // Follows the sizes take() asks for: waiting bytes of any number will do, but an owned
        // piece must give two parts of at least minSize. Quiet pieces are not considered, so
        // take() may still find one where this says false.
        if (left > 0 && (!candidate.owned || left >= 2 * std::max<qint64>(minSize, 1)))
            return true;
    }
    return false;
}

std::optional<RangePlan::Piece> RangePlan::take(qint64 minSize, const std::function<bool(int id)>& quiet)
{
    // Waiting work first, lowest first: it needs no cut of another request.
    std::optional<std::size_t> lowest;
    for (std::size_t i = 0; i < m_pieces.size(); ++i) {
        const Piece& waiting = m_pieces[i];
        if (!waiting.owned && waiting.next < waiting.end
            && (!lowest || waiting.next < m_pieces[*lowest].next))
            lowest = i;
    }
    if (lowest) {
        const std::size_t i = *lowest;
        Piece& waiting = m_pieces[i];
        // A rest smaller than the smallest piece goes with the piece before it: a request of
        // its own for a few bytes would cost a round trip for nothing.
        if (m_pieceSize > 0 && waiting.end - waiting.next >= m_pieceSize + std::max<qint64>(minSize, 1))
            cut(i, waiting.next + m_pieceSize, false);
        // Looked up again by index, because cut() may have moved the pieces.
        Piece& taken = m_pieces[i];
        taken.owned = true;
        // A cut or an earlier request may have left reach beyond end; the new request is taken to
        // stop at end until setReach() says otherwise.
        taken.reach = taken.end;
        return taken;
    }
    Piece* largest = nullptr;
    Piece* largestQuiet = nullptr;
    for (Piece& candidate : m_pieces) {
        const qint64 left = candidate.end - candidate.next;
        if (!candidate.owned || left == 0)
            continue;
        if (!largest || left > largest->end - largest->next)
            largest = &candidate;
        if (quiet && quiet(candidate.id) && (!largestQuiet || left > largestQuiet->end - largestQuiet->next))
            largestQuiet = &candidate;
    }
    // A connection that has gone quiet would leave its rest to the end: a busy one takes it all.
    if (largestQuiet)
        return cut(indexOf(*largestQuiet), largestQuiet->next, true);
    minSize = std::max<qint64>(minSize, 1);
    if (!largest || largest->end - largest->next < 2 * minSize)
        return std::nullopt;
    // The old request keeps the lower half, which it is already reading towards: with 200 to 1200
    // left, it goes on to 700 and the new piece starts there.
    return cut(indexOf(*largest), largest->next + (largest->end - largest->next) / 2, true);
}

void RangePlan::setPieceSize(qint64 size)
{
    m_pieceSize = std::max<qint64>(size, 0);
    if (m_pieceSize == 0)
        return;
    // cut() appends to the list, so the count is taken first. Waiting pieces are left whole here,
    // as take() cuts them when it hands them out.
    const std::size_t count = m_pieces.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Piece& owned = m_pieces[i];
        if (owned.owned && owned.end - owned.next > m_pieceSize)
            cut(i, owned.next + m_pieceSize, false);
    }
}

void RangePlan::setReach(int id, qint64 reach)
{
    if (Piece* found = find(id))
        found->reach = std::max(reach, found->end);
}

qint64 RangePlan::advance(int id, qint64 count)
{
    Piece* found = find(id);
    if (!found || count <= 0)
        return 0;
    // The piece may have been shortened while its request ran on. With next at 90 and end at 100,
    // a count of 30 gives 10, and the other 20 bytes belong to another piece.
    const qint64 within = std::min(count, found->end - found->next);
    found->next += within;
    return within;
}

void RangePlan::release(int id)
{
    Piece* released = find(id);
    if (!released)
        return;
    released->owned = false;
    if (released->next == released->end)
        return;
    // The request of the piece below would have fetched these bytes anyway: let it.
    for (Piece& below : m_pieces) {
        // When a request for 0 to 100 was cut at 50 and the upper piece is released before its
        // first byte, the lower one gets its end of 100 back. It must still have bytes to fetch
        // itself, and its request must reach the whole rest.
        if (below.owned && below.end == released->next && below.next < below.end
            && below.reach >= released->end) {
            below.end = released->end;
            // Emptied, or missing() would count these bytes twice.
            released->end = released->next;
            return;
        }
    }
}

void RangePlan::extend(int id)
{
    // Each round takes in one waiting neighbour, and its end may touch the next: from 0 to 100
    // with a reach of 300, the piece grows over 100 to 200 and then 200 to 300.
    for (bool grown = true; grown;) {
        grown = false;
        Piece* owner = find(id);
        if (!owner || !owner->owned)
            return;
        for (Piece& after : m_pieces) {
            // A neighbour that has received bytes is left alone, since done() reads them from its
            // own begin. Without the test for an empty one, a piece of no length at owner's end
            // would be taken in again and again.
            if (!after.owned && after.begin == owner->end && after.next == after.begin
                && after.end > after.begin && owner->reach >= after.end) {
                owner->end = after.end;
                after.end = after.begin;
                grown = true;
                break;
            }
        }
    }
}

bool RangePlan::finished(int id) const
{
    const Piece* found = piece(id);
    // An id that is not known counts as finished.
    return !found || found->next == found->end;
}

int RangePlan::owned() const
{
    return int(std::ranges::count_if(m_pieces, [](const Piece& p) { return p.owned && p.next < p.end; }));
}

qint64 RangePlan::missing() const
{
    qint64 total = 0;
    for (const Piece& p : m_pieces)
        total += p.end - p.next;
    return total;
}

std::vector<ByteRange> RangePlan::done() const
{
    std::vector<ByteRange> ranges = m_doneBefore;
    // Pieces stand in the order they were made, not by position, hence the sort below. Halves of 0
    // to 100 that hold 50 and 20 bytes come out as one range, 0 to 70.
    for (const Piece& p : m_pieces) {
        if (p.next > p.begin)
            ranges.push_back({ p.begin, p.next });
    }
    std::ranges::sort(ranges, {}, &ByteRange::begin);
    std::vector<ByteRange> merged;
    for (const ByteRange& range : ranges) {
        if (!merged.empty() && range.begin <= merged.back().end)
            merged.back().end = std::max(merged.back().end, range.end);
        else
            merged.push_back(range);
    }
    return merged;
}
