/*
 * Keeps, beside a target file, a hidden part with its bytes and a small text record of where they
 * came from and which ranges are done, so that a later transfer can go on from them. The functions
 * in partfile derive both names from the target path alone, which is how a later run finds them
 * again, and they change only regular files of this user. PartRecord turns a record into lines and
 * back, refusing a damaged one whole; PendingPartRecord tells when enough bytes or time have gone
 * by to write one.
 */
#include "transfer/files/PartFile.h"

#include "transfer/TransferLog.h"
#include "transfer/files/WriteAll.h"

#include <QCryptographicHash>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace partfile {

namespace {

constexpr std::size_t MaxNameBytes = 255;
constexpr char PartSuffix[] = ".part";
constexpr char RecordSuffix[] = "-info";

// The folder keeps its slash, so that joining the two gives the path back: "a/b.mp4" splits into
// "a/" and "b.mp4", a bare name into "" and itself.
std::pair<std::string, std::string> splitPath(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return { std::string(), path };
    return { path.substr(0, slash + 1), path.substr(slash + 1) };
}

// A regular file of this user with no other name, seen without following a link.
bool isOwnRegularFile(const struct stat& info)
{
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_nlink == 1;
}

std::optional<struct stat> ownRegularFile(const std::string& path)
{
    struct stat info { };
    if (::lstat(path.c_str(), &info) != 0 || !isOwnRegularFile(info))
        return std::nullopt;
    return info;
}

void removeOwn(const std::string& path)
{
    // Removing a name of a file that has others leaves the file's bytes with them.
    struct stat info { };
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
        return;
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        qCWarning(lcTransfer) << "cannot remove" << path.c_str() << ":" << std::strerror(errno);
}

} // namespace

// room is counted but not written: it is what the caller will still add. With ".part" and room 5,
// a name of 244 bytes gives 1 + 244 + 5 + 5 = 255 and stays; one of 245 gives 256 and becomes
// ".tarvik-", 32 hex digits and the suffix, 45 bytes. The same name hashes alike each time, so the
// part is found again.
std::string hiddenPathBeside(const std::string& target, std::string_view suffix, std::size_t room)
{
    const auto [folder, name] = splitPath(target);
    std::string hidden = "." + name + std::string(suffix);
    if (hidden.size() + room > MaxNameBytes) {
        const QByteArray hash
            = QCryptographicHash::hash(QByteArray::fromStdString(name), QCryptographicHash::Sha256)
                  .toHex()
                  .left(32);
        hidden = ".tarvik-" + hash.toStdString() + std::string(suffix);
    }
    return folder + hidden;
}

std::string partPathFor(const std::string& target)
{
    return hiddenPathBeside(target, PartSuffix, sizeof RecordSuffix - 1);
}

std::string recordPathFor(const std::string& target)
{
    return partPathFor(target) + RecordSuffix;
}

std::optional<std::int64_t> partSize(const std::string& target)
{
    const auto info = ownRegularFile(partPathFor(target));
    if (!info)
        return std::nullopt;
    return static_cast<std::int64_t>(info->st_size);
}

bool cutTo(const std::string& target, std::int64_t size)
{
    const std::string path = partPathFor(target);
    // O_NONBLOCK keeps the open from waiting for a reader should a pipe stand at the name. The
    // checks then run on the descriptor, so the file checked is the file cut, whatever happens to
    // the name meanwhile.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info { };
    // The cut comes last, behind both checks. ftruncate() also lengthens: a size beyond the end
    // adds zero bytes.
    const bool cut = ::fstat(fd, &info) == 0 && isOwnRegularFile(info) && ::ftruncate(fd, size) == 0;
    ::close(fd);
    return cut;
}

void removeFor(const std::string& target)
{
    removeOwn(partPathFor(target));
    removeRecordFor(target);
}

void removeRecordFor(const std::string& target)
{
    removeOwn(recordPathFor(target));
}

} // namespace partfile

namespace {

// A record holds two addresses and a few words; anything larger is not ours.
constexpr std::int64_t MaxRecordBytes = 64 * 1024;

std::optional<std::int64_t> number(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be one number: "12x", an empty text and a value beyond 64 bits all give
    // nullopt. A leading minus is accepted, so rangesFrom() tests the sign itself.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// "A-B,C-D": ranges of bytes [A, B), in order and apart; nullopt for anything else.
std::optional<std::vector<ByteRange>> rangesFrom(std::string_view text)
{
    std::vector<ByteRange> ranges;
    while (!text.empty()) {
        const auto comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        const auto dash = item.find('-');
        if (dash == std::string_view::npos)
            return std::nullopt;
        const auto begin = number(item.substr(0, dash));
        const auto end = number(item.substr(dash + 1));
        // Ranges that touch are refused like overlapping ones: "0-10,11-20" passes, "0-10,10-20"
        // does not.
        if (!begin || !end || *begin < 0 || *end < *begin || (!ranges.empty() && *begin <= ranges.back().end))
            return std::nullopt;
        // An empty range is dropped, so the "0-0" that rangesText() writes for no ranges reads
        // back as an empty list.
        if (*end > *begin)
            ranges.push_back({ *begin, *end });
    }
    return ranges;
}

// Writes the ranges as they stand; unless they are sorted and apart, rangesFrom() refuses them and
// with them the whole record.
std::string rangesText(const std::vector<ByteRange>& ranges)
{
    std::string text;
    for (const ByteRange& range : ranges) {
        if (!text.empty())
            text += ',';
        text += std::to_string(range.begin) + "-" + std::to_string(range.end);
    }
    return text.empty() ? "0-0" : text;
}

// Values are single lines; a line end in one would make a second key.
bool isOneLine(const std::string& value)
{
    return value.find_first_of("\r\n") == std::string::npos;
}

} // namespace

std::optional<PartRecord> PartRecord::readFor(const std::string& target)
{
    const std::string path = partfile::recordPathFor(target);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat info { };
    std::string text;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_nlink == 1
        && info.st_size <= MaxRecordBytes) {
        text.resize(static_cast<std::size_t>(info.st_size));
        const ssize_t got = ::read(fd, text.data(), text.size());
        // A failed read leaves the text empty, which the test of the first line turns into
        // nullopt, as it does when the checks above fail.
        text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    ::close(fd);

    std::string_view rest(text);
    // Looked at but not removed: the loop meets this line again as an unknown key and skips it,
    // like any key it has no branch for.
    if (!rest.starts_with("tarvik-part 1\n"))
        return std::nullopt;
    PartRecord record;
    bool lengthRead = false;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        if (end == std::string_view::npos)
            return std::nullopt; // cut short
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        const auto space = line.find(' ');
        const std::string_view key = line.substr(0, space);
        const std::string_view value
            = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        if (key == "address")
            record.address = value;
        else if (key == "url")
            record.url = value;
        else if (key == "validator")
            record.validator = value;
        else if (key == "length") {
            const auto length = number(value);
            if (!length)
                return std::nullopt;
            record.length = *length;
            lengthRead = true;
        } else if (key == "ranges")
            record.ranges = value == "bytes";
        else if (key == "order")
            record.sequential = value != "pieces";
        else if (key == "done") {
            auto done = rangesFrom(value);
            if (!done)
                return std::nullopt;
            record.done = std::move(*done);
        }
    }
    // Address and length are required; other absent keys keep PartRecord's defaults.
    if (record.address.empty() || !lengthRead)
        return std::nullopt;
    return record;
}

bool PartRecord::writeFor(const std::string& target) const
{
    if (!isOneLine(address) || !isOneLine(url) || !isOneLine(validator))
        return false;
    const std::string text = "tarvik-part 1\naddress " + address + "\nurl " + url + "\nvalidator " + validator
        + "\nlength " + std::to_string(length) + "\nranges " + (ranges ? "bytes" : "none") + "\norder "
        + (sequential ? "sequential" : "pieces") + "\ndone " + rangesText(done) + "\n";
    // Written beside and renamed into place: a reader never sees half a record,
    // and a link planted at the name is replaced, not written through.
    const std::string path = partfile::recordPathFor(target);
    const std::string beside = path + ".new";
    ::unlink(beside.c_str());
    // O_EXCL fails on an existing name, so the unlink above must first clear what an interrupted
    // write left.
    const int fd
        = ::open(beside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    const bool wrote = fileio::writeAll(fd, text) == 0;
    // close() stands first so that the descriptor is closed even after a failed write; rename()
    // runs only when both went well, so a failure leaves an earlier record in place.
    if (::close(fd) != 0 || !wrote || ::rename(beside.c_str(), path.c_str()) != 0) {
        ::unlink(beside.c_str());
        return false;
    }
    return true;
}

PendingPartRecord::PendingPartRecord(std::string target, PartRecord record, bool saved)
    : m_target(std::move(target))
    , m_record(std::move(record))
    , m_started(std::chrono::steady_clock::now())
    , m_saved(saved)
{
}

// Whichever comes first: 4 MiB, or one second since construction. With 100 KiB after half a second
// it is not yet due.
bool PendingPartRecord::due(std::int64_t bytesSoFar) const
{
    constexpr std::int64_t worthBytes = 4 << 20;
    constexpr std::chrono::seconds worthTime { 1 };
    return bytesSoFar >= worthBytes || std::chrono::steady_clock::now() - m_started >= worthTime;
}

bool PendingPartRecord::save()
{
    // Tried once, a record that cannot be written is not tried at every piece again.
    m_saved = true;
    return m_record.writeFor(m_target);
}
