#include "streams/PieceFetcher.h"

#include "streams/PieceDecrypter.h"
#include "streams/PieceStore.h"
#include "streams/StreamsLog.h"
#include "transfer/files/WriteAll.h"
#include "transfer/http/HttpSession.h"
#include "transfer/http/RawHeaders.h"
#include "transfer/ranges/RangeAnswer.h"
#include "transfer/ranges/RangeFetch.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::chrono::milliseconds pollSlice { 4 };
constexpr std::size_t writeBatch = 64 * 1024;

std::string pieceFailure(const std::string& reason)
{
    return "A piece of the stream could not be downloaded: " + reason;
}

// Content networks answer a piece that is gone with an error page and "200 OK"; joined, it
// would leave a hole in a file that looks whole.
constexpr char pageInstead[] = "the server answered with a page instead of the piece";

bool isPageType(const RawHeaders& head)
{
    const std::vector<std::string> types = head.fieldValues("Content-Type");
    if (types.empty())
        return false;
    std::string type = types.front().substr(0, types.front().find(';'));
    std::erase_if(type, [](char c) { return c == ' ' || c == '\t'; });
    std::ranges::transform(type, type.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return type == "text/html" || type == "application/xhtml+xml";
}

// No piece of media begins with markup: a transport stream begins with its sync byte, an
// MP4 piece with a box's size, ADTS and MP3 with their sync bits or an ID3 tag.
bool beginsWithMarkup(const std::string& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char head[64];
    const ssize_t got = ::read(fd, head, sizeof head);
    ::close(fd);
    const std::string_view bytes(head, std::size_t(std::max<ssize_t>(0, got)));
    const std::size_t first = bytes.find_first_not_of(" \t\r\n\xef\xbb\xbf");
    return first != std::string_view::npos && bytes[first] == '<';
}

} // namespace

struct PieceFetcher::Job {
    int track = 0;
    int index = 0;
    // Attempts made so far.
    int attempts = 0;
    std::chrono::steady_clock::time_point notBefore {};
};

struct PieceFetcher::Slot {
    Job job;
    std::unique_ptr<RangeFetch> fetch;
    int fd = -1;
    // Bytes the partial file held when this request began, and where the request starts in
    // the piece; an answer with the whole piece starts the file over.
    qint64 kept = 0;
    bool judged = false;
    // Body bytes written in this request.
    qint64 written = 0;
    // Bytes the piece may have at most (its stated length), -1 when unknown.
    qint64 limit = -1;
    // The version that the bytes kept are of, for If-Range.
    std::string validator;
    // Bytes taken and not yet written: libcurl hands over 16 KiB at a time, and a write
    // each would cost more than the rest of the fetch. Written after every pass.
    std::string pending;

    bool flush()
    {
        if (fd >= 0 && fileio::writeAll(fd, pending) != 0)
            return false;
        pending.clear();
        return true;
    }
    // False when what was pending could not be written.
    bool closeFile()
    {
        const bool flushed = flush();
        pending.clear();
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        return flushed;
    }
    ~Slot() { closeFile(); }
};

PieceFetcher::PieceFetcher(HttpSession& session, const StreamPlan& plan, PieceStore& store, int connections,
    RetryPolicy retry, std::chrono::milliseconds stallLimit, Hooks hooks)
    : m_session(session)
    , m_plan(plan)
    , m_store(store)
    , m_connections(std::max(1, connections))
    , m_retry(std::move(retry))
    , m_stallLimit(stallLimit)
    , m_hooks(std::move(hooks))
{
    // In order of playback: each piece by the time it begins, video and audio side by side,
    // an initialisation piece before the pieces that need it.
    std::multimap<std::pair<double, int>, Job> order;
    for (int t = 0; t < int(plan.tracks.size()); ++t) {
        const StreamTrack& track = plan.tracks[std::size_t(t)];
        m_lengths.emplace_back(track.pieces.size(), -1);
        m_sums.emplace_back();
        double begins = 0;
        for (int i = 0; i < int(track.pieces.size()); ++i) {
            const StreamPiece& piece = track.pieces[std::size_t(i)];
            m_sums.back().unknownSeconds += piece.duration;
            if (const auto done = store.doneLength(t, i)) {
                learnLength(t, i, *done);
                m_doneBytes += *done;
            } else {
                if (piece.statedLength() >= 0)
                    learnLength(t, i, piece.statedLength());
                order.emplace(std::make_pair(begins, piece.init ? 0 : 1), Job { t, i, 0, {} });
            }
            begins += piece.duration;
        }
    }
    for (auto& [when, job] : order)
        m_waiting.push_back(job);
}

PieceFetcher::~PieceFetcher() = default;

void PieceFetcher::learnLength(int track, int index, qint64 length)
{
    qint64& known = m_lengths[std::size_t(track)][std::size_t(index)];
    Sums& sums = m_sums[std::size_t(track)];
    const StreamPiece& piece = m_plan.tracks[std::size_t(track)].pieces[std::size_t(index)];
    if (known < 0) {
        sums.unknownSeconds -= piece.duration;
        sums.knownSeconds += piece.duration;
    } else {
        sums.knownBytes -= known;
    }
    known = length;
    sums.knownBytes += length;
}

qint64 PieceFetcher::totalBytes() const
{
    qint64 total = 0;
    for (std::size_t t = 0; t < m_plan.tracks.size(); ++t) {
        const Sums& sums = m_sums[t];
        total += sums.knownBytes;
        // The pieces not known yet: the announced bandwidth over their duration, else the
        // rate of the pieces known.
        const qint64 bandwidth = m_plan.tracks[t].bandwidth;
        if (sums.unknownSeconds <= 0)
            continue;
        if (bandwidth > 0)
            total += qint64(double(bandwidth) / 8 * sums.unknownSeconds);
        else if (sums.knownSeconds > 0)
            total += qint64(double(sums.knownBytes) / sums.knownSeconds * sums.unknownSeconds);
    }
    return total;
}

void PieceFetcher::report()
{
    qint64 done = m_doneBytes;
    for (const auto& slot : m_slots) {
        if (slot->fetch)
            done += slot->kept + slot->written;
    }
    const qint64 expected = std::max(done, totalBytes());
    if (done == m_reportedDone && expected == m_reportedExpected)
        return;
    m_reportedDone = done;
    m_reportedExpected = expected;
    if (m_hooks.progress)
        m_hooks.progress(done, expected, m_fetched);
}

void PieceFetcher::start(Slot& slot, Job job)
{
    const StreamPiece& piece = m_plan.tracks[std::size_t(job.track)].pieces[std::size_t(job.index)];
    slot.job = job;
    slot.judged = false;
    slot.written = 0;
    slot.closeFile();
    const std::string partial = m_store.partialPath(job.track, job.index);
    slot.fd = PieceStore::openForWriting(partial, O_CREAT | O_APPEND);
    slot.kept = slot.fd >= 0 ? m_store.partialLength(job.track, job.index) : 0;
    slot.limit = piece.statedLength();
    if (slot.limit >= 0 && slot.kept > slot.limit) {
        // More than the piece can hold: not bytes of this piece.
        if (::ftruncate(slot.fd, 0) == 0)
            slot.kept = 0;
    }
    // The rest of a piece begun is asked for only from the version it began with.
    slot.validator = slot.kept > 0 ? m_store.validator(job.track, job.index) : std::string();
    if (slot.kept > 0 && slot.validator.empty() && ::ftruncate(slot.fd, 0) == 0)
        slot.kept = 0;
    const qint64 base = piece.from < 0 ? 0 : piece.from;
    const qint64 from = piece.from < 0 && slot.kept == 0 ? -1 : base + slot.kept;
    slot.fetch = std::make_unique<RangeFetch>(
        m_session, piece.url, from, piece.from < 0 ? -1 : piece.to,
        [this, &slot](qint64, std::string_view bytes) {
            std::string_view take = bytes;
            if (slot.limit >= 0)
                take
                    = take.substr(0, std::size_t(std::max<qint64>(0, slot.limit - slot.kept - slot.written)));
            slot.pending.append(take);
            slot.written += qint64(take.size());
            m_fetched += qint64(take.size());
            if (slot.pending.size() >= writeBatch && !slot.flush())
                return RangeFetch::Taken::Failed;
            return slot.limit >= 0 && slot.kept + slot.written >= slot.limit ? RangeFetch::Taken::Enough
                                                                             : RangeFetch::Taken::Continue;
        },
        slot.validator);
    if (slot.fd < 0 || !slot.fetch->start()) {
        slot.fetch.reset();
        slot.closeFile();
        m_failure = "The stream's piece could not be written into " + m_store.folder();
        m_end = End::Failed;
    }
}

bool PieceFetcher::retryOrFail(
    Slot& slot, const std::string& reason, bool mayPass, std::optional<std::chrono::milliseconds> retryAfter)
{
    if (slot.fetch)
        slot.fetch->stop();
    slot.fetch.reset();
    slot.closeFile();
    Job job = slot.job;
    ++job.attempts;
    if (!mayPass || job.attempts > m_retry.retries()) {
        const StreamPiece& piece = m_plan.tracks[std::size_t(job.track)].pieces[std::size_t(job.index)];
        m_failure = pieceFailure(reason + " (" + piece.url + ")");
        m_end = End::Failed;
        return false;
    }
    const auto delay = m_retry.delayBefore(job.attempts, retryAfter);
    qCInfo(lcStreams) << "piece" << job.track << job.index << "failed:" << reason.c_str()
                      << "; asked again in" << delay.count() << "ms";
    job.notBefore = std::chrono::steady_clock::now() + delay;
    m_waiting.push_front(job);
    return true;
}

bool PieceFetcher::judge(Slot& slot)
{
    RangeFetch& fetch = *slot.fetch;
    const long status = fetch.statusCode();
    const RawHeaders head(fetch.head());
    const StreamPiece& piece = m_plan.tracks[std::size_t(slot.job.track)].pieces[std::size_t(slot.job.index)];
    if (status != 200 && status != 206) {
        const std::vector<std::string> after = head.fieldValues("Retry-After");
        return retryOrFail(slot, "HTTP " + std::to_string(status), RetryPolicy::statusMayPass(status),
            after.empty() ? std::nullopt : RetryPolicy::parseRetryAfter(after.front()));
    }
    if (isPageType(head))
        return retryOrFail(slot, pageInstead, false);
    // A coded body holds no bytes of the piece as stored.
    if (rangeanswer::isEncoded(head))
        return retryOrFail(slot, "the server sent the piece coded", false);
    if (status == 206) {
        const std::optional<rangeanswer::ContentRange> range = rangeanswer::contentRange(head);
        if (!range || range->first != fetch.from())
            return retryOrFail(slot, "the server sent another part of the piece than asked for", true);
        if (slot.kept > 0 && !rangeanswer::carries(head, slot.validator)) {
            // Another version than the bytes kept: the piece starts over.
            if (::ftruncate(slot.fd, 0) != 0)
                return retryOrFail(slot, "the piece could not be written", false);
            return retryOrFail(slot, "the piece changed on the server", true);
        }
    } else {
        if (piece.from > 0)
            return retryOrFail(slot, "the server does not send parts of its files", false);
        // The whole piece: what was kept is dropped.
        if (slot.kept > 0) {
            if (::ftruncate(slot.fd, 0) != 0)
                return retryOrFail(slot, "the piece could not be written", false);
            slot.kept = 0;
        }
    }
    if (slot.kept == 0)
        m_store.keepValidator(slot.job.track, slot.job.index, rangeanswer::validatorOf(head));
    const std::vector<std::string> lengths = head.fieldValues("Content-Length");
    if (lengths.size() == 1) {
        if (const auto length = RawHeaders::toByteCount(lengths.front()))
            learnLength(slot.job.track, slot.job.index, slot.kept + *length);
    }
    fetch.accept();
    return true;
}

bool PieceFetcher::complete(Slot& slot)
{
    const Job job = slot.job;
    const StreamPiece& piece = m_plan.tracks[std::size_t(job.track)].pieces[std::size_t(job.index)];
    slot.fetch.reset();
    if (!slot.closeFile()) {
        m_failure = "The stream's piece could not be written into " + m_store.folder();
        m_end = End::Failed;
        return false;
    }
    const std::string partial = m_store.partialPath(job.track, job.index);
    // Only a piece's first bytes tell (a page asked for a later part of a file comes whole,
    // and is refused as such); an encrypted piece's bytes are noise until decrypted, which a
    // page does not survive.
    if (!piece.key && piece.from <= 0 && beginsWithMarkup(partial)) {
        ::unlink(partial.c_str());
        return retryOrFail(slot, pageInstead, false);
    }
    const qint64 length = slot.kept + slot.written;
    const qint64 learned = m_lengths[std::size_t(job.track)][std::size_t(job.index)];
    if ((piece.statedLength() >= 0 && length != piece.statedLength()) || (learned >= 0 && length != learned))
        return retryOrFail(slot, "the piece arrived short", true);
    const std::string done = m_store.donePath(job.track, job.index);
    qint64 stored = length;
    if (piece.key) {
        const auto key = m_plan.keys.find(piece.key->url);
        if (key == m_plan.keys.end() || !piecedecrypter::decrypt(partial, done, key->second, piece.key->iv)) {
            ::unlink(partial.c_str());
            ::unlink(done.c_str());
            m_failure = pieceFailure("it could not be decrypted with its key (" + piece.url + ")");
            m_end = End::Failed;
            return false;
        }
        ::unlink(partial.c_str());
        struct stat info { };
        stored = ::stat(done.c_str(), &info) == 0 ? qint64(info.st_size) : -1;
    } else if (::rename(partial.c_str(), done.c_str()) != 0) {
        stored = -1;
    }
    if (stored < 0 || !m_store.markDone(job.track, job.index, stored)) {
        m_failure = "The stream's piece could not be written into " + m_store.folder();
        m_end = End::Failed;
        return false;
    }
    learnLength(job.track, job.index, length);
    m_doneBytes += length;
    return true;
}

bool PieceFetcher::look(Slot& slot)
{
    if (!slot.fetch)
        return true;
    RangeFetch& fetch = *slot.fetch;
    if (fetch.state() == RangeFetch::State::Answered && !slot.judged) {
        slot.judged = true;
        if (!judge(slot))
            return false;
        if (!slot.fetch)
            return true;
    }
    if (fetch.stalled(std::chrono::steady_clock::now(), m_stallLimit))
        return retryOrFail(slot, "nothing arrived within the time allowed", true);
    switch (fetch.state()) {
    case RangeFetch::State::Asking:
    case RangeFetch::State::Answered:
    case RangeFetch::State::Receiving:
        return true;
    case RangeFetch::State::WriteFailed:
        m_failure = "The stream's piece could not be written into " + m_store.folder();
        m_end = End::Failed;
        return false;
    case RangeFetch::State::Failed:
        return retryOrFail(slot, curl_easy_strerror(fetch.result()), true);
    case RangeFetch::State::Finished:
    case RangeFetch::State::Stopped:
        return complete(slot);
    }
    return true;
}

PieceFetcher::End PieceFetcher::run()
{
    for (int i = 0; i < m_connections; ++i)
        m_slots.push_back(std::make_unique<Slot>());
    const auto endWith = [this](End end) {
        for (const auto& slot : m_slots) {
            if (slot->fetch)
                slot->fetch->stop();
            slot->fetch.reset();
            slot->closeFile();
        }
        report();
        return end;
    };
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        int active = 0;
        for (const auto& slot : m_slots) {
            if (!slot->fetch && m_end == End::Complete) {
                // The first piece whose time has come, in order of playback.
                const auto ready
                    = std::ranges::find_if(m_waiting, [&](const Job& job) { return job.notBefore <= now; });
                if (ready != m_waiting.end()) {
                    const Job job = *ready;
                    m_waiting.erase(ready);
                    start(*slot, job);
                }
            }
            if (slot->fetch)
                ++active;
        }
        if (m_end != End::Complete)
            return endWith(m_end);
        m_peak = std::max(m_peak, active);
        if (active == 0 && !m_waiting.empty()) {
            // Only pieces that wait for their retry: the wait is what the item shows.
            const auto next = std::ranges::min_element(m_waiting, {}, &Job::notBefore);
            const qint64 left = std::chrono::ceil<std::chrono::seconds>(next->notBefore - now).count();
            if (left > 0 && left != m_reportedWait && m_hooks.retrying)
                m_hooks.retrying(left, next->attempts, m_retry.retries());
            m_reportedWait = left;
        } else {
            m_reportedWait = -1;
        }
        if (active == 0 && m_waiting.empty()) {
            // libcurl hands a connection back at its next turn after the last bytes.
            m_session.perform();
            return endWith(End::Complete);
        }
        m_session.perform();
        for (const auto& slot : m_slots) {
            // What came in this pass goes to disk now, so that a kill loses little of it.
            if (!slot->flush()) {
                m_failure = "The stream's piece could not be written into " + m_store.folder();
                return endWith(End::Failed);
            }
            if (!look(*slot))
                return endWith(m_end);
        }
        report();
        if (m_hooks.pass && m_hooks.pass())
            return endWith(End::Cancelled);
        m_session.poll(pollSlice);
    }
}
