/*
 * Totals over what the plan lists: a track's seconds, where pieces of unknown duration add 0, and
 * its pieces across tracks.
 */
#include "streams/StreamPlan.h"

double StreamTrack::duration() const
{
    double seconds = 0;
    for (const StreamPiece& piece : pieces)
        seconds += piece.duration;
    return seconds;
}

std::size_t StreamPlan::pieceCount() const
{
    std::size_t count = 0;
    for (const StreamTrack& track : tracks)
        count += track.pieces.size();
    return count;
}
