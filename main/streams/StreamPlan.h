#pragma once

// What a stream is made of once its playlist or manifest has been read: one
// track that holds both video and audio, or a video track and an audio track
// apart, each a list of pieces in order of playback.

#include <QtGlobal>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

// An AES-128 key (CBC, PKCS#7 padding) that a piece is encrypted with.
struct PieceKey {
    std::string url;
    std::array<unsigned char, 16> iv {};
};

struct StreamPiece {
    std::string url;
    // Bytes [from, to) of the answer for url; from < 0 for the whole answer.
    qint64 from = -1;
    qint64 to = -1;
    // An initialisation piece (fragmented MP4's header), which the pieces after it need.
    bool init = false;
    // For a media piece: the index in its track of the initialisation piece it needs, -1 for none.
    int initPiece = -1;
    // Pieces after a discontinuity (or of a later period) start a new group, whose
    // timestamps are made to follow the group before.
    int group = 0;
    std::optional<PieceKey> key;
    // Seconds of playback, 0 when unknown (initialisation pieces).
    double duration = 0;

    // The length the playlist gives, -1 when it gives none.
    qint64 statedLength() const { return from >= 0 && to > from ? to - from : -1; }
};

struct StreamTrack {
    enum class Kind { Muxed, Video, Audio };
    Kind kind = Kind::Muxed;
    std::vector<StreamPiece> pieces;
    // Bits a second as the playlist announces them, 0 when it does not.
    qint64 bandwidth = 0;
    // The track is one file named once (its one piece the whole of it), to be fetched in
    // ranges once its length is known.
    bool singleFile = false;

    double duration() const;
};

struct StreamPlan {
    std::vector<StreamTrack> tracks;
    // A digest of every text read and of the pieces chosen: a changed playlist, or another
    // choice of quality, makes another stream whose pieces are fetched anew.
    std::string fingerprint;
    // The 16 bytes of every key the pieces name, by its address, fetched once each.
    std::map<std::string, std::string> keys;

    std::size_t pieceCount() const;
};
