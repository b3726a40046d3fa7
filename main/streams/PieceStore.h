#pragma once

// Where a stream's pieces wait until they are joined: a hidden folder beside
// the target, ".NAME.parts", of this user only, with one file per piece done,
// one file per piece begun, and a record. The record names the stream (its
// address and the fingerprint of what was read) and, a line each, the pieces
// done with their lengths, appended as they are done, so that a stop, a cut
// or a killed process leaves exactly what can be kept. A folder whose record
// names another stream is emptied: a changed playlist starts over.

#include <QtGlobal>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

class PieceStore {
public:
    explicit PieceStore(std::string target);

    // ".NAME.parts" beside target, or ".tarvik-HASH.parts" when that would be too long a name.
    static std::string folderFor(const std::string& target);

    // Makes the folder, or takes the one there when its record names this stream, else
    // empties it first; false when the folder cannot be made or what stands at its name is
    // not a folder of this user.
    bool open(const std::string& address, const std::string& fingerprint);
    const std::string& folder() const { return m_folder; }

    // Where the piece's bytes go while it comes, and where they lie once it is done.
    std::string partialPath(int track, int index) const;
    // Opens a file of the folder for writing (O_NOFOLLOW, O_CLOEXEC, mode 0600 added to
    // flags); one that also has another name is replaced by a new file first. -1 when
    // it cannot.
    static int openForWriting(const std::string& path, int flags);
    std::string donePath(int track, int index) const;
    // The length of a piece done, when the record names it and its file holds that many bytes.
    std::optional<qint64> doneLength(int track, int index) const;
    // The bytes of a piece begun and not done; 0 when none.
    qint64 partialLength(int track, int index) const;
    // Records the piece as done; false when the record cannot be written.
    bool markDone(int track, int index, qint64 length);
    // The version of a piece begun (its answer's validator), so that its rest is asked for
    // only from that version; empty when none was kept.
    std::string validator(int track, int index) const;
    void keepValidator(int track, int index, const std::string& validator);

    // Removes the folder with the files of ours in it.
    void remove();

private:
    std::string pieceName(int track, int index) const;
    std::string recordPath() const;
    void empty();

    std::string m_target;
    std::string m_folder;
    std::set<std::pair<int, int>> m_done;
    std::map<std::pair<int, int>, qint64> m_lengths;
};
