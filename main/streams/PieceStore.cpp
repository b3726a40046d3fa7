/*
 * Keeps track of pieces through plain files and two containers in memory. open has to run before
 * the rest: it reads the record into m_lengths, confirms pieces into m_done, and otherwise writes
 * the fresh record that markDone later appends to. Track and index alone decide a piece's file
 * names, so the fetching side and the joining side find the same files without passing paths
 * around. The bytes of the pieces are written elsewhere; here only the record and the validators
 * are.
 */
#include "streams/PieceStore.h"

#include "streams/StreamsLog.h"
#include "transfer/files/PartFile.h"
#include "transfer/files/WriteAll.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char recordName[] = "record";
constexpr char recordTitle[] = "tarvik stream pieces 1";

// Uses lstat, so a symbolic link is described as itself and never as what it points to; the checks
// for a regular file or a folder therefore turn links down.
std::optional<struct stat> statOf(const std::string& path)
{
    struct stat info { };
    if (::lstat(path.c_str(), &info) != 0)
        return std::nullopt;
    return info;
}

bool isOwnFile(const std::string& path)
{
    const auto info = statOf(path);
    return info && S_ISREG(info->st_mode) && info->st_uid == ::geteuid();
}

} // namespace

PieceStore::PieceStore(std::string target)
    : m_target(std::move(target))
    , m_folder(folderFor(m_target))
{
}

std::string PieceStore::folderFor(const std::string& target)
{
    return partfile::hiddenPathBeside(target, ".parts");
}

// Track 0, index 12 gives "0-12"; the separator keeps track 1, index 12 apart from track 11, index
// 2.
std::string PieceStore::pieceName(int track, int index) const
{
    return std::to_string(track) + "-" + std::to_string(index);
}

std::string PieceStore::recordPath() const
{
    return m_folder + "/" + recordName;
}

std::string PieceStore::partialPath(int track, int index) const
{
    return m_folder + "/" + pieceName(track, index) + ".partial";
}

std::string PieceStore::donePath(int track, int index) const
{
    return m_folder + "/" + pieceName(track, index) + ".piece";
}

int PieceStore::openForWriting(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
    struct stat info { };
    // Handed back here are a failed open, as -1, and a regular file with exactly one name.
    // O_NOFOLLOW makes a link at the last part of the path such a failure.
    if (fd < 0 || (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1))
        return fd;
    // A file with a second name is another file's too: never written through, but
    // replaced by a file of this folder's own.
    ::close(fd);
    ::unlink(path.c_str());
    // O_EXCL makes this fail if something has taken the name again since the unlink. O_TRUNC is
    // dropped because the file is new and empty.
    return ::open(
        path.c_str(), (flags & ~O_TRUNC) | O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

bool PieceStore::open(const std::string& address, const std::string& fingerprint)
{
    m_done.clear();
    m_lengths.clear();
    // EEXIST is no failure, but it says nothing of what stands at the name, hence the look at type
    // and owner below.
    if (::mkdir(m_folder.c_str(), 0700) != 0 && errno != EEXIST) {
        qCWarning(lcStreams) << "cannot make" << m_folder.c_str() << ":" << std::strerror(errno);
        return false;
    }
    const auto info = statOf(m_folder);
    if (!info || !S_ISDIR(info->st_mode) || info->st_uid != ::geteuid()) {
        qCWarning(lcStreams) << m_folder.c_str() << "is not a folder of this user";
        return false;
    }
    ::chmod(m_folder.c_str(), 0700);

    bool same = false;
    if (isOwnFile(recordPath())) {
        std::ifstream in(recordPath());
        std::string title;
        std::string addressLine;
        std::string fingerprintLine;
        // All three heading lines must match exactly; otherwise no piece line is read and
        // m_lengths stays empty.
        same = std::getline(in, title) && std::getline(in, addressLine) && std::getline(in, fingerprintLine)
            && title == recordTitle && addressLine == "address " + address
            && fingerprintLine == "fingerprint " + fingerprint;
        std::string line;
        // A line cut short by a kill has no end of line and does not count.
        while (same && std::getline(in, line) && !in.eof()) {
            std::istringstream fields(line);
            std::string word;
            int track = -1;
            int index = -1;
            qint64 length = -1;
            // "done 0 12 4096" records 4096 bytes for piece 12 of track 0. A line that does not
            // parse is skipped, and a later line for the same piece replaces the earlier one.
            if (fields >> word >> track >> index >> length && word == "done" && track >= 0 && index >= 0
                && length >= 0)
                m_lengths[{ track, index }] = length;
        }
    }
    if (same) {
        // The record alone is not believed: a piece whose file is gone or has another size stays
        // out of m_done and so counts as not done. Its length stays in m_lengths, which does no
        // harm because doneLength asks m_done first.
        for (const auto& [piece, length] : m_lengths) {
            const auto file = statOf(donePath(piece.first, piece.second));
            if (file && S_ISREG(file->st_mode) && qint64(file->st_size) == length)
                m_done.insert(piece);
        }
        qCInfo(lcStreams) << "continuing with" << m_done.size() << "pieces done";
        return true;
    }
    // Old pieces go before the new record is written, so that none of them can be taken for a
    // piece of this stream.
    empty();
    const int fd = openForWriting(recordPath(), O_CREAT | O_TRUNC);
    if (fd < 0)
        return false;
    const std::string head
        = std::string(recordTitle) + "\naddress " + address + "\nfingerprint " + fingerprint + "\n";
    const bool written = fileio::writeAll(fd, head) == 0;
    ::close(fd);
    return written;
}

std::optional<qint64> PieceStore::doneLength(int track, int index) const
{
    if (!m_done.contains({ track, index }))
        return std::nullopt;
    // at() finds its key because whatever enters m_done has its length in m_lengths too.
    return m_lengths.at({ track, index });
}

qint64 PieceStore::partialLength(int track, int index) const
{
    const std::string path = partialPath(track, index);
    const auto info = statOf(path);
    return info && S_ISREG(info->st_mode) && info->st_uid == ::geteuid() ? qint64(info->st_size) : 0;
}

// An empty answer stands for a file that is absent, is a link or belongs to another user.
std::string PieceStore::validator(int track, int index) const
{
    const std::string path = m_folder + "/" + pieceName(track, index) + ".validator";
    if (!isOwnFile(path))
        return {};
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    return text;
}

void PieceStore::keepValidator(int track, int index, const std::string& validator)
{
    const std::string path = m_folder + "/" + pieceName(track, index) + ".validator";
    const int fd = openForWriting(path, O_CREAT | O_TRUNC);
    if (fd < 0)
        return;
    const std::string line = validator + "\n";
    if (fileio::writeAll(fd, line) != 0)
        qCWarning(lcStreams) << "cannot keep the validator of piece" << track << index;
    ::close(fd);
}

// The piece's file should already lie at donePath with this length, since the next open compares
// the two. The containers change only after the line is written, so memory never claims a piece
// that the record lacks.
bool PieceStore::markDone(int track, int index, qint64 length)
{
    ::unlink((m_folder + "/" + pieceName(track, index) + ".validator").c_str());
    // There is no O_CREAT here: with the record gone this fails, rather than starting one without
    // its heading lines.
    const int fd = openForWriting(recordPath(), O_APPEND);
    if (fd < 0)
        return false;
    const std::string line
        = "done " + std::to_string(track) + " " + std::to_string(index) + " " + std::to_string(length) + "\n";
    const bool written = fileio::writeAll(fd, line) == 0;
    ::close(fd);
    if (written) {
        m_done.insert({ track, index });
        m_lengths[{ track, index }] = length;
    }
    return written;
}

void PieceStore::empty()
{
    DIR* dir = ::opendir(m_folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = m_folder + "/" + name;
        // Only files: a folder or a link someone put there is left alone.
        if (isOwnFile(path) && ::unlink(path.c_str()) != 0)
            qCWarning(lcStreams) << "cannot remove" << path.c_str() << ":" << std::strerror(errno);
    }
    ::closedir(dir);
}

void PieceStore::remove()
{
    empty();
    // The folder goes only if it is empty; anything that empty() left alone keeps it there and
    // gives the warning. A folder that is already gone is fine.
    if (::rmdir(m_folder.c_str()) != 0 && errno != ENOENT)
        qCWarning(lcStreams) << "cannot remove" << m_folder.c_str() << ":" << std::strerror(errno);
    m_done.clear();
    m_lengths.clear();
}
