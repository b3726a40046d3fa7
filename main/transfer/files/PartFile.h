#pragma once

// Where a transfer that has not completed keeps its bytes: a hidden part file
// beside the target, named from it, and beside that a small companion record
// of what the part holds (the address it belongs to, the video address, the
// server's validator, the whole length, whether the server offers ranges, the
// ranges of bytes written), so that a later
// transfer of the same item, in this process or the next, can ask for the rest
// alone. A plain file rather than extended attributes: a FAT stick has none.

#include "transfer/ranges/RangePlan.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace partfile {

// A hidden name beside target for what a transfer keeps of it: ".NAME" and suffix, or
// ".tarvik-HASH" and suffix when that, with room bytes more for a companion, would pass
// the file system's 255 bytes.
std::string hiddenPathBeside(const std::string& target, std::string_view suffix, std::size_t room = 0);
// ".NAME.part" beside target, or ".tarvik-HASH.part" when that would pass the
// file system's 255 bytes with its record's "-info".
std::string partPathFor(const std::string& target);
// The companion record: the part's path followed by "-info".
std::string recordPathFor(const std::string& target);
// The size of the part of target when it is a regular file of this user with no other
// name (a hard link would have the transfer write into another file), else nullopt.
std::optional<std::int64_t> partSize(const std::string& target);
// Cuts the part of target to its first size bytes, when it is such a file.
bool cutTo(const std::string& target, std::int64_t size);
// Removes the part of target and its record, when they are regular files of this
// user; what else stands at those names is left alone.
void removeFor(const std::string& target);
// Removes the record of target's part alone, as removeFor does: once the part has
// become target.
void removeRecordFor(const std::string& target);

} // namespace partfile

struct PartRecord {
    // The address the user gave for the item; the part is continued only for it.
    std::string address;
    // The video address the bytes came from.
    std::string url;
    // The strong ETag of the answer, else its Last-Modified; empty when it gave neither.
    std::string validator;
    // The whole file's length, -1 when unknown.
    std::int64_t length = -1;
    // The server answered with ranges or offers them.
    bool ranges = false;
    // The bytes of the part that were written when the record was last saved, in order,
    // apart from each other.
    std::vector<ByteRange> done;
    // The part is written in order from its start, so that its size is what a kill left
    // behind; a part written in pieces at their places (several connections) holds holes,
    // and only done of it counts.
    bool sequential = true;

    // The record of target's part; nullopt when there is none that this user wrote
    // (missing, a link, another user's, not a record).
    static std::optional<PartRecord> readFor(const std::string& target);
    // Replaces the record of target's part; false when it cannot.
    bool writeFor(const std::string& target) const;
    // Whether the part can be continued: bytes to keep, a validator to ask with If-Range,
    // and a server that offers ranges.
    bool continuable() const { return ranges && !validator.empty(); }
};

// The record of a part being written, kept in memory and written only once the part is
// worth continuing: when its transfer stops, or once it has run a second or 4 MiB, so that
// a kill loses little. A small file that completes at once never has one.
class PendingPartRecord {
public:
    // saved: the record is on disk already (a part being continued).
    PendingPartRecord(std::string target, PartRecord record, bool saved = false);

    PartRecord& record() { return m_record; }
    // Whether the transfer has run long enough since this began for its part to be worth
    // continuing: bytesSoFar received, or the time.
    bool due(std::int64_t bytesSoFar) const;
    // Writes the record; false when it cannot.
    bool save();
    // Whether the record was written (or tried) at least once.
    bool saved() const { return m_saved; }

private:
    std::string m_target;
    PartRecord m_record;
    std::chrono::steady_clock::time_point m_started;
    bool m_saved = false;
};
