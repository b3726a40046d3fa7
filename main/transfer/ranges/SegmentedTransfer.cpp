#include "transfer/ranges/SegmentedTransfer.h"

#include "transfer/RetryPolicy.h"
#include "transfer/TransferLog.h"
#include "transfer/http/HttpRequest.h"
#include "transfer/http/HttpSession.h"
#include "transfer/http/RawHeaders.h"
#include "transfer/ranges/RangeAnswer.h"
#include "transfer/text/AsciiCase.h"

#include <QLoggingCategory>
#include <algorithm>

namespace {

constexpr std::chrono::milliseconds pollSlice { 4 };
// How many received bytes of one connection are gathered into one write.
constexpr std::size_t writeBatch = 1024 * 1024;
// Pieces are no larger than this, so that a connection that stops early leaves little
// unfetched behind, and no smaller than the tuning's smallest piece.
constexpr qint64 largestPiece = 16 * 1024 * 1024;
// How many pieces each connection gets, about, once the file goes in pieces.
constexpr qint64 piecesPerConnection = 2;

} // namespace

struct SegmentedTransfer::Worker {
    int pieceId = 0;
    // It made the transfer's first request, whose answer says what the file is.
    bool first = false;
    // Which addition brought it: 0 for the first connection.
    int batch = 0;
    bool whole = false;
    bool judged = false;
    // Its connection failed or was refused: this place takes no more work.
    bool lost = false;
    std::unique_ptr<RangeFetch> fetch;
    // Bytes received and not yet written: libcurl hands over 16 KiB at a time, and one
    // write per piece of that size would cost more than the transfer itself.
    std::string pending;
    qint64 pendingAt = 0;
    bool live() const { return fetch && !fetch->ended(); }
};

SegmentedTransfer::SegmentedTransfer(HttpSession& session, std::string url, qint64 length,
    ConnectionTuning tuning, std::chrono::milliseconds stallLimit, Hooks hooks, Start start)
    : m_session(session)
    , m_url(url)
    , m_address(std::move(url))
    , m_length(length)
    , m_plan(length, std::move(start.kept))
    , m_governor(tuning)
    , m_stallLimit(stallLimit)
    , m_hooks(std::move(hooks))
    , m_continued(!m_plan.done().empty())
    , m_validator(std::move(start.validator))
    , m_written(m_plan.done())
    , m_allowed(std::max(1, tuning.limit))
{
}

SegmentedTransfer::~SegmentedTransfer() = default;

int SegmentedTransfer::active() const
{
    return int(std::ranges::count_if(m_workers, [](const auto& worker) { return worker->live(); }));
}

int SegmentedTransfer::starting() const
{
    return int(std::ranges::count_if(
        m_workers, [](const auto& worker) { return worker->live() && worker->fetch->received() == 0; }));
}

bool SegmentedTransfer::flush(Worker& worker)
{
    if (worker.pending.empty())
        return true;
    const bool written = m_hooks.write(worker.pendingAt, worker.pending);
    if (written)
        m_written.add(worker.pendingAt, worker.pendingAt + qint64(worker.pending.size()));
    worker.pending.clear();
    if (!written)
        m_writeFailed = true;
    return written;
}

bool SegmentedTransfer::flushAll()
{
    bool written = true;
    for (const auto& worker : m_workers)
        written = flush(*worker) && written;
    return written;
}

RangeFetch::Sink SegmentedTransfer::sinkFor(Worker& worker)
{
    return [this, &worker](qint64 offset, std::string_view bytes) {
        // The stream of the whole file is the one connection known to work: it is not cut at
        // the end of its piece before the server has shown that it answers a range, so that
        // a refusal leaves it going on.
        if (m_spread && worker.whole && rangesUnproven()) {
            const RangePlan::Piece* piece = m_plan.piece(worker.pieceId);
            if (piece && piece->end - piece->next < qint64(bytes.size()))
                return RangeFetch::Taken::Hold;
        }
        qint64 within = qint64(bytes.size());
        if (m_spread)
            within = m_plan.advance(worker.pieceId, within);
        if (within > 0) {
            if (!worker.pending.empty() && worker.pendingAt + qint64(worker.pending.size()) != offset
                && !flush(worker))
                return RangeFetch::Taken::Failed;
            if (worker.pending.empty()) {
                worker.pending.reserve(writeBatch);
                worker.pendingAt = offset;
            }
            worker.pending.append(bytes.substr(0, std::size_t(within)));
            if (worker.pending.size() >= writeBatch && !flush(worker))
                return RangeFetch::Taken::Failed;
        }
        m_received += within;
        // Bytes beyond the piece belong to another connection now.
        return within < qint64(bytes.size()) ? RangeFetch::Taken::Enough : RangeFetch::Taken::Continue;
    };
}

bool SegmentedTransfer::rangesUnproven() const
{
    return !m_rangeTaken && std::ranges::any_of(m_workers, [](const auto& worker) {
        return !worker->whole && !worker->judged && worker->live();
    });
}

void SegmentedTransfer::startFetch(Worker& worker, const RangePlan::Piece& piece, bool whole)
{
    worker.pieceId = piece.id;
    worker.whole = whole;
    worker.judged = false;
    worker.fetch = std::make_unique<RangeFetch>(m_session, whole ? m_url : m_address, whole ? -1 : piece.next,
        whole ? -1 : piece.end, sinkFor(worker), whole ? std::string() : m_validator);
    ++m_requests;
    if (!worker.fetch->start() && !whole) {
        m_plan.release(worker.pieceId);
        worker.fetch.reset();
    }
    m_peak = std::max(m_peak, active());
}

void SegmentedTransfer::lose(Worker& worker)
{
    if (worker.fetch && worker.fetch->state() == RangeFetch::State::Failed)
        m_lastLoss = HttpRequest::resultText(worker.fetch->result());
    if (worker.fetch)
        worker.fetch->stop();
    flush(worker);
    worker.fetch.reset();
    worker.lost = true;
    if (worker.whole)
        m_wholeFailed = true;
    else
        ++m_rangeFailures;
    m_plan.release(worker.pieceId);
    m_governor.refused();
    m_allowed = std::max(1, active());
    // A request that reaches further (the first, for the whole file) takes back what no
    // other connection will now fetch.
    for (const auto& other : m_workers) {
        if (other->live())
            m_plan.extend(other->pieceId);
    }
}

bool SegmentedTransfer::judgeFirst(Worker& worker)
{
    const RangeFetch& fetch = *worker.fetch;
    m_status = fetch.statusCode();
    m_firstHead = fetch.head();
    m_address = fetch.effectiveUrl();
    const RawHeaders head(m_firstHead);
    if (m_length < 0)
        learnLength(worker, head);
    const std::vector<std::string> lengths = head.fieldValues("Content-Length");
    // Anything but the announced file as stored is taken as one stream, as it comes.
    m_spread = m_status == 200 && !rangeanswer::isEncoded(head) && lengths.size() == 1
        && RawHeaders::toByteCount(lengths.front()) == m_length;
    // Without a validator no range answer could show that it is of this version.
    if (m_spread)
        m_validator = rangeanswer::validatorOf(head);
    if (!m_spread || m_validator.empty())
        m_governor.refused();
    return !m_hooks.firstHead || m_hooks.firstHead(m_firstHead, m_status);
}

void SegmentedTransfer::learnLength(Worker& worker, const RawHeaders& head)
{
    const std::vector<std::string> lengths = head.fieldValues("Content-Length");
    const std::optional<qint64> length
        = lengths.size() == 1 ? RawHeaders::toByteCount(lengths.front()) : std::nullopt;
    bool offered = false;
    for (const std::string& units : head.fieldValues("Accept-Ranges"))
        offered = offered || lowered(units).find("bytes") != std::string::npos;
    if (m_status != 200 || !length || *length <= 0 || !offered)
        return;
    m_length = *length;
    m_plan = RangePlan(m_length);
    if (const std::optional<RangePlan::Piece> all = m_plan.take(m_governor.tuning().minPiece))
        worker.pieceId = all->id;
}

SegmentedTransfer::Verdict SegmentedTransfer::judgeRange(Worker& worker)
{
    const RangeFetch& fetch = *worker.fetch;
    const RawHeaders head(fetch.head());
    const long status = fetch.statusCode();
    if (status == 206) {
        if (!rangeanswer::carries(head, m_validator)) {
            qCInfo(lcTransfer) << "a range came without the file's validator" << m_validator.c_str();
            return Verdict::Changed;
        }
        const auto range = rangeanswer::contentRange(head);
        const auto lengths = head.fieldValues("Content-Length");
        const bool fits = range && range->first == fetch.from() && range->total == m_length
            && (fetch.to() < 0 || range->last < fetch.to()) && !rangeanswer::isEncoded(head)
            && (lengths.size() != 1
                || RawHeaders::toByteCount(lengths.front()) == range->last - range->first + 1);
        if (!fits) {
            qCInfo(lcTransfer) << "no further connections: a range answer does not fit what was asked";
            return Verdict::Refused;
        }
        return Verdict::Take;
    }
    // The whole file of another version, in answer to If-Range.
    const std::string other = rangeanswer::validatorOf(head);
    if (status == 200 && !other.empty() && !rangeanswer::carries(head, m_validator)) {
        qCInfo(lcTransfer) << "the server's file has changed:" << other.c_str();
        m_newVersionHead = fetch.head();
        return Verdict::Changed;
    }
    qCInfo(lcTransfer) << "no further connections: a range was answered with status" << status;
    return Verdict::Refused;
}

bool SegmentedTransfer::judgeContinued(Worker& worker)
{
    const RangeFetch& fetch = *worker.fetch;
    m_status = fetch.statusCode();
    m_firstHead = fetch.head();
    m_address = fetch.effectiveUrl();
    // Busy now: the caller may ask again later, the part kept.
    if (m_status != 206 && RetryPolicy::statusMayPass(m_status)) {
        if (m_hooks.firstHead && !m_hooks.firstHead(m_firstHead, m_status)) {
            m_end = End::Rejected;
            return false;
        }
        m_end = End::Changed;
        return false;
    }
    if (judgeRange(worker) != Verdict::Take) {
        m_end = End::Changed;
        return false;
    }
    if (m_hooks.firstHead && !m_hooks.firstHead(m_firstHead, m_status)) {
        m_end = End::Rejected;
        return false;
    }
    const auto range = rangeanswer::contentRange(RawHeaders(m_firstHead));
    m_plan.setReach(worker.pieceId, range->last + 1);
    return true;
}

bool SegmentedTransfer::look(Worker& worker)
{
    if (!worker.fetch) {
        // Free, with nothing to take when it last looked: a connection may have gone quiet since.
        if (!worker.lost && m_spread)
            takeWork(worker);
        return true;
    }
    RangeFetch& fetch = *worker.fetch;
    const bool first = worker.first && m_status == 0;
    // Its rest was taken by a busier connection.
    if (m_spread && fetch.state() == RangeFetch::State::Receiving && m_plan.finished(worker.pieceId))
        fetch.stop();
    // The range it waited for was answered: taken (its piece ends here) or refused (its
    // piece reaches on).
    if (fetch.held() && !rangesUnproven())
        fetch.resume();
    if (fetch.state() == RangeFetch::State::Answered && !worker.judged) {
        worker.judged = true;
        if (worker.whole) {
            if (!judgeFirst(worker)) {
                m_end = End::Rejected;
                return false;
            }
        } else if (first) {
            if (!judgeContinued(worker))
                return false;
        } else {
            switch (judgeRange(worker)) {
            case Verdict::Take:
                m_rangeTaken = true;
                m_plan.setReach(
                    worker.pieceId, rangeanswer::contentRange(RawHeaders(fetch.head()))->last + 1);
                break;
            case Verdict::Refused:
                lose(worker);
                return true;
            case Verdict::Changed:
                m_failure = "the server's file changed during the transfer";
                m_end = End::Changed;
                return false;
            }
        }
        fetch.accept();
    }
    if (fetch.stalled(std::chrono::steady_clock::now(), m_stallLimit)) {
        qCInfo(lcTransfer) << "a connection stalled";
        fetch.stop();
        if (first || !m_spread) {
            if (!worker.whole)
                ++m_rangeFailures;
            m_failure = "nothing arrived within the time allowed";
            m_end = first ? End::NotFound : End::ReadFailed;
            return false;
        }
        lose(worker);
        return true;
    }

    switch (fetch.state()) {
    case RangeFetch::State::Asking:
    case RangeFetch::State::Answered:
    case RangeFetch::State::Receiving:
        return true;
    case RangeFetch::State::WriteFailed:
        m_end = End::WriteFailed;
        return false;
    case RangeFetch::State::Failed:
        if (first || !m_spread) {
            if (!worker.whole)
                ++m_rangeFailures;
            m_failure = HttpRequest::resultText(fetch.result());
            m_end = first ? End::NotFound : End::ReadFailed;
            return false;
        }
        // A connection that breaks is one the server would not keep: no more of them.
        qCInfo(lcTransfer) << "a connection failed; its piece waits for another";
        lose(worker);
        return true;
    case RangeFetch::State::Finished:
    case RangeFetch::State::Stopped:
        if (!flush(worker)) {
            m_end = End::WriteFailed;
            return false;
        }
        if (!m_spread) {
            m_ended = true;
            return true;
        }
        if (!worker.whole) {
            // An answer that ends short of its piece (empty, cut in order) is a refusal: asked
            // again at once it would end short again.
            if (fetch.state() == RangeFetch::State::Finished && !m_plan.finished(worker.pieceId)) {
                qCInfo(lcTransfer) << "a range answer ended short of its piece";
                lose(worker);
                return true;
            }
            if (m_plan.finished(worker.pieceId))
                ++m_rangeSuccesses;
        }
        m_plan.release(worker.pieceId);
        worker.fetch.reset();
        takeWork(worker);
        return true;
    }
    return true;
}

std::chrono::steady_clock::duration SegmentedTransfer::quietOfOld(
    std::chrono::steady_clock::time_point now) const
{
    std::optional<std::chrono::steady_clock::time_point> latest;
    for (const auto& worker : m_workers) {
        if (!worker->live() || worker->fetch->received() == 0 || (m_batch > 0 && worker->batch >= m_batch))
            continue;
        if (!latest || worker->fetch->lastByteAt() > *latest)
            latest = worker->fetch->lastByteAt();
    }
    return latest ? now - *latest : std::chrono::steady_clock::duration {};
}

bool SegmentedTransfer::pieceQuiet(int id, std::chrono::steady_clock::time_point now) const
{
    for (const auto& worker : m_workers) {
        if (worker->pieceId == id && worker->live())
            return worker->fetch->state() == RangeFetch::State::Receiving && worker->fetch->received() > 0
                && now - worker->fetch->lastByteAt() >= m_governor.tuning().takeOverQuiet;
    }
    return false;
}

void SegmentedTransfer::takeWork(Worker& worker)
{
    // A free connection takes what waits, the rest of a quiet one's piece, or half of the largest.
    if (active() >= m_allowed || m_plan.complete())
        return;
    const auto now = std::chrono::steady_clock::now();
    if (const std::optional<RangePlan::Piece> next
        = m_plan.take(m_governor.tuning().minPiece, [&](int id) { return pieceQuiet(id, now); }))
        startFetch(worker, *next, false);
}

void SegmentedTransfer::addConnections()
{
    // A file whose length is yet to come gets no pieces before its first answer.
    if (!m_spread || m_length < 0 || !m_governor.adding())
        return;
    const auto now = std::chrono::steady_clock::now();
    if (!m_answerTimed && !m_workers.empty() && m_workers.front()->fetch
        && m_workers.front()->fetch->received() > 0) {
        m_answerTimed = true;
        m_governor.setAnswerTime(m_workers.front()->fetch->lastByteAt() - m_started);
    }
    // Where the server's connections are all taken, by this program's other transfers too,
    // or others wait in line for it, this one does not grow; the governor judges again later.
    const int room = m_session.room(m_address);
    if (room <= 0)
        return;
    const int wanted = std::min(
        room, m_governor.toAdd(now, m_received, m_plan.missing(), active(), starting(), quietOfOld(now)));
    if (wanted <= 0)
        return;
    // From the first join on, every request asks for a piece of its own and no more.
    if (m_plan.pieceSize() == 0) {
        const qint64 limit = std::max(1, m_governor.tuning().limit);
        m_plan.setPieceSize(std::clamp(m_plan.missing() / (limit * piecesPerConnection),
            std::max<qint64>(m_governor.tuning().minPiece, 1),
            std::max(largestPiece, m_governor.tuning().minPiece)));
    }
    int opened = 0;
    for (int i = 0; i < wanted && active() < m_allowed; ++i) {
        const std::optional<RangePlan::Piece> piece = m_plan.take(m_governor.tuning().minPiece);
        if (!piece)
            break;
        auto worker = std::make_unique<Worker>();
        worker->batch = m_batch + 1;
        startFetch(*worker, *piece, false);
        if (worker->fetch)
            ++opened;
        m_workers.push_back(std::move(worker));
    }
    if (opened > 0)
        ++m_batch;
    m_governor.opened(now, opened);
}

void SegmentedTransfer::stopAll()
{
    for (const auto& worker : m_workers) {
        if (worker->fetch)
            worker->fetch->stop();
    }
}

SegmentedTransfer::End SegmentedTransfer::run()
{
    End end = steps();
    stopAll();
    // Whatever the end, the bytes counted as arrived are in the file: a later attempt
    // may continue from them.
    if (!flushAll())
        return End::WriteFailed;
    if (end == End::Complete && m_spread && !m_written.coverExactly(m_length)) {
        qCWarning(lcTransfer) << "the pieces written do not cover the file exactly once";
        m_failure = "the pieces written do not cover the file exactly once";
        end = End::Incomplete;
    }
    return end;
}

SegmentedTransfer::End SegmentedTransfer::steps()
{
    m_started = std::chrono::steady_clock::now();
    std::optional<RangePlan::Piece> start = m_plan.take(m_governor.tuning().minPiece);
    if (m_continued && !start)
        return End::Complete;
    m_workers.push_back(std::make_unique<Worker>());
    m_workers.front()->first = true;
    startFetch(*m_workers.front(), start.value_or(RangePlan::Piece {}), !m_continued);
    if (!m_workers.front()->fetch || m_workers.front()->fetch->state() == RangeFetch::State::Failed)
        return End::NotFound;

    qint64 reported = -1;
    for (;;) {
        m_session.perform();
        // Workers are added while looking: index, not iterators.
        for (std::size_t i = 0; i < m_workers.size(); ++i) { // NOLINT(modernize-loop-convert)
            if (!look(*m_workers[i]))
                return m_end;
        }
        // A file of a length yet to come is not done before its first answer.
        const bool done = m_spread ? m_length >= 0 && m_plan.complete() : m_ended;
        if (m_received != reported) {
            reported = m_received;
            if (m_hooks.progress)
                m_hooks.progress(m_received);
        }
        if (done) {
            // libcurl ends a fetch whose last bytes it handed over only at its next turn; one
            // removed before that loses its connection, which the next request must open anew.
            m_session.perform();
            return End::Complete;
        }
        if (active() == 0) {
            qCInfo(lcTransfer) << "every connection is gone with" << m_plan.missing() << "bytes missing";
            m_failure
                = "every connection to the server failed" + (m_lastLoss.empty() ? "" : ": " + m_lastLoss);
            return End::ReadFailed;
        }
        addConnections();
        if (m_hooks.pass && m_hooks.pass())
            return End::Cancelled;
        m_session.poll(pollSlice);
    }
}
