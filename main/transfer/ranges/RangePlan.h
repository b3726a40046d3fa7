#pragma once

// Which bytes of one file each connection of a transfer fetches. Every byte
// still missing belongs to at most one piece; a piece is owned by the
// connection that fetches it, or waits for one. A connection that is free takes
// a waiting piece, else the upper half of the largest piece still being
// fetched, so that no slow tail is left to one connection.

#include <QtGlobal>
#include <functional>
#include <optional>
#include <vector>

// The bytes [begin, end) of a file.
struct ByteRange {
    qint64 begin = 0;
    qint64 end = 0;
    qint64 size() const { return end - begin; }
    bool operator==(const ByteRange&) const = default;
};

class RangePlan {
public:
    // Everything of a file of length bytes is missing but what done names.
    explicit RangePlan(qint64 length, std::vector<ByteRange> done = {});

    // A piece of work: fetch the bytes [next, end), through a request that would
    // deliver up to `reach` if let run (reach >= end).
    struct Piece {
        int id = 0;
        qint64 begin = 0;
        qint64 next = 0;
        qint64 end = 0;
        qint64 reach = 0;
        bool owned = false;
    };

    // Work for a free connection: a waiting piece, whole; else what is left of the largest
    // piece whose connection has gone quiet (quiet(id) says which), whole; else the upper
    // half of the largest piece being fetched, when each half keeps at least minSize bytes.
    // The piece returned is owned from now on; nullopt when there is nothing to take.
    std::optional<Piece> take(qint64 minSize, const std::function<bool(int id)>& quiet = {});
    // From now on waiting work is handed out in pieces of at most size bytes, and an owned
    // piece longer than that ends there, its rest waiting: each request then asks for
    // just its piece, and a server sends no bytes that another connection takes.
    void setPieceSize(qint64 size);
    qint64 pieceSize() const { return m_pieceSize; }
    // Whether take(minSize) would find work.
    bool canTake(qint64 minSize) const;
    // Sets how far the request fetching piece id would deliver.
    void setReach(int id, qint64 reach);

    // Bytes of piece id arrived at its next position. Returns how many of them belong
    // to it (the rest lies beyond its end, which another piece took meanwhile).
    qint64 advance(int id, qint64 count);
    // The connection of piece id stops before its end. What it did not fetch goes back
    // to the piece right below it when that one's request reaches over it; else it waits.
    void release(int id);

    // Piece id takes over the waiting pieces right after it that nothing was fetched of, as
    // far as its request reaches: a connection that is left alone fetches on as it would.
    void extend(int id);

    const Piece* piece(int id) const;
    // Whether piece id has all its bytes.
    bool finished(int id) const;
    // Pieces that are owned and not finished.
    int owned() const;

    qint64 length() const { return m_length; }
    qint64 missing() const;
    bool complete() const { return missing() == 0; }
    // The bytes that arrived, as few ranges as possible, in order.
    std::vector<ByteRange> done() const;

private:
    Piece* find(int id);
    std::size_t indexOf(const Piece& piece) const;
    // Cuts the piece at index at `at`: its bytes from there on become a new piece, owned or
    // waiting, which is returned.
    Piece cut(std::size_t index, qint64 at, bool owned);

    qint64 m_length;
    std::vector<ByteRange> m_doneBefore;
    // In the order made; finished ones stay, for done().
    std::vector<Piece> m_pieces;
    int m_nextId = 1;
    qint64 m_pieceSize = 0;
};
