// The transfer itself: attempt after attempt while what went wrong may pass,
// each attempt continuing the part file where the last one stopped when the
// server still has the same file.

#include "platform/MessagePump.h"
#include "transfer/Download.h"
#include "transfer/TransferLog.h"
#include "transfer/files/LocalFileWriter.h"
#include "transfer/files/PartFile.h"
#include "transfer/http/HttpRequest.h"
#include "transfer/http/HttpSession.h"
#include "transfer/http/RawHeaders.h"
#include "transfer/ranges/RangeAnswer.h"
#include "transfer/text/AsciiCase.h"

#include <cmath>
#include <limits>
#include <thread>

namespace {

constexpr std::size_t readSize = 2048;

} // namespace

std::optional<Download::KeptPart> Download::continuablePart() const
{
    // The record first: without one, which is the common case, the part is not looked at.
    auto record = PartRecord::readFor(m_LocalFile);
    if (!record || record->address != source() || !record->continuable())
        return std::nullopt;
    const auto size = partfile::partSize(m_LocalFile);
    if (!size)
        return std::nullopt;
    // The bytes came from one video address: a page that now points elsewhere gets its file whole.
    if (record->url != m_Url)
        return std::nullopt;
    // A server that announces another length now has another file.
    if (m_factsUrl == m_Url && m_info.announcedLength >= 0 && record->length >= 0
        && m_info.announcedLength != record->length)
        return std::nullopt;
    KeptPart part;
    if (record->sequential) {
        if (*size > 0)
            part.kept.push_back({ 0, *size });
    } else {
        // Of a part written in pieces, only what its record names as written counts.
        for (ByteRange range : record->done) {
            range.end = std::min<qint64>(range.end, *size);
            if (range.end > range.begin)
                part.kept.push_back(range);
        }
    }
    for (const ByteRange& range : part.kept)
        part.keptBytes += range.size();
    if (part.keptBytes <= 0)
        return std::nullopt;
    // A part as long as the file is one the last run did not get to put in place; asking for
    // nothing beyond it cannot show that it is still the same file.
    if (record->length >= 0 && part.keptBytes >= record->length)
        return std::nullopt;
    part.record = std::move(*record);
    return part;
}

qint64 Download::heldPartBytes() const
{
    if (!m_request.keepParts)
        return 0;
    const auto part = continuablePart();
    return part ? part->keptBytes : 0;
}

PartRecord Download::freshRecord(const RawHeaders& head, std::optional<qint64> ownLength) const
{
    PartRecord record;
    record.address = source();
    record.url = m_Url;
    record.validator = rangeanswer::validatorOf(head);
    record.length = ownLength.value_or(-1);
    const bool offered = lowered(head.firstValue("Accept-Ranges")) == "bytes" || m_info.rangesOffered;
    record.ranges = offered && ownLength && !rangeanswer::isEncoded(head);
    return record;
}

bool Download::transfer()
{
    if (!hInternet) {
        m_result.failureDetail = "no HTTP session could be opened";
        return endAs(TransferResult::End::Error, "Could not find URL");
    }
    const std::shared_ptr<HttpSession> session = hInternet;
    m_abandonRetry = false;
    bool mayContinue = !m_request.startOver;
    m_request.startOver = false;
    m_result.connectionsUsed = 1;
    // A server that gives a range of another file is asked for the whole once, at once,
    // over one connection; so is one whose ranges keep failing.
    bool startedOver = false;
    bool alone = false;
    // A file whose digest is not the one its server sent is fetched again once.
    bool digestFailedOnce = false;
    m_expectedDigest.reset();
    for (int retry = 0;;) {
        const bool manyConnections = m_setup->connectionTuning.limit > 1 && !m_request.acceptCompressed
            && !m_request.answerCheck && !alone;
        // A transfer that is yet to learn of its file from its answer has no part to continue:
        // a range answer could not tell of the whole file.
        const bool describing = bool(m_request.describeByHead);
        std::optional<KeptPart> part;
        if (m_request.keepParts && mayContinue && !describing)
            part = continuablePart();
        // A part in pieces goes on in pieces; one in order does so where connections may
        // join, as a fresh transfer would.
        const bool continueSpread = part && part->record.length > 0
            && (manyConnections || (!part->record.sequential && !m_request.answerCheck));
        // Only a file the server has just described: a page fetched after a video's
        // information request must not be taken for that video.
        const bool spreadFresh = !part && manyConnections
            && (describing || (m_info.rangesOffered && m_factsUrl == m_Url && m_info.announcedLength > 0));
        const bool retriesLeft = retry < m_setup->retry.retries();
        // As heldPartBytes() tells it, without looking at the part again.
        const qint64 heldBefore = !m_request.keepParts ? 0
            : mayContinue                              ? (part ? part->keptBytes : 0)
                                                       : heldPartBytes();
        const Attempt attempt = continueSpread ? spreadOnce(*session, retriesLeft, &*part)
            : spreadFresh                      ? spreadOnce(*session, retriesLeft, nullptr)
                                               : transferOnce(*session, part, retriesLeft);
        mayContinue = true;
        switch (attempt.end) {
        case Attempt::End::Completed:
            CloseInternet();
            return endAs(TransferResult::End::Complete);
        case Attempt::End::Cancelled:
            CloseInternet();
            m_result.failureDetail = "cancelled";
            return endAs(TransferResult::End::Cancelled);
        case Attempt::End::StartOver:
            if (m_request.keepParts)
                partfile::removeFor(m_LocalFile);
            if (!startedOver) {
                startedOver = true;
                alone = true;
                continue;
            }
            m_result.failureDetail = "the server's ranges do not fit the file";
            CloseInternet();
            return endAs(TransferResult::End::Error, "Could not read URL");
        case Attempt::End::DigestMismatch:
            if (m_request.keepParts)
                partfile::removeFor(m_LocalFile);
            if (!digestFailedOnce) {
                digestFailedOnce = true;
                mayContinue = false;
                qCInfo(lcTransfer) << "Fetching" << m_Url.c_str()
                                   << "again:" << m_result.failureDetail.c_str();
                continue;
            }
            CloseInternet();
            return endAs(TransferResult::End::Error, "Could not read URL");
        case Attempt::End::Failed:
            break;
        }
        // Ranges that keep failing where the whole file comes: it comes whole, over one
        // connection, and that is no failure of the item.
        if (attempt.rangesBroke && !alone && !bCancel) {
            qCInfo(lcTransfer) << "The ranges of" << m_Url.c_str()
                               << "keep failing - one connection from here";
            if (m_request.keepParts)
                partfile::removeFor(m_LocalFile);
            alone = true;
            mayContinue = false;
            continue;
        }
        // An attempt that moved the part forward asks for less the next time: the tries
        // count again from none, at once. One that did not waits longer each time, so that a
        // server that always fails still ends the item.
        if (attempt.mayPass && !bCancel && !m_abandonRetry && m_setup->retry.retries() > 0
            && heldPartBytes() > heldBefore) {
            retry = 0;
            qCInfo(lcTransfer) << "Asking" << m_Url.c_str()
                               << "again at once for the rest:" << m_result.failureDetail.c_str();
            continue;
        }
        if (attempt.mayPass && retry < m_setup->retry.retries() && !bCancel) {
            ++retry;
            qCInfo(lcTransfer) << "Asking" << m_Url.c_str() << "again:" << m_result.failureDetail.c_str();
            switch (waitBeforeRetry(m_setup->retry.delayBefore(retry, attempt.retryAfter), retry)) {
            case WaitEnd::Elapsed:
                continue;
            case WaitEnd::Cancelled:
                CloseInternet();
                m_result.failureDetail = "cancelled";
                return endAs(TransferResult::End::Cancelled);
            case WaitEnd::Abandoned:
                break;
            }
        }
        // Final: a part that a later transfer can continue stays for it; any other goes.
        if (m_request.keepParts && heldPartBytes() == 0)
            partfile::removeFor(m_LocalFile);
        if (attempt.error != "Could not find URL")
            CloseInternet();
        noteUnusedProxy();
        return endAs(TransferResult::End::Error, attempt.error);
    }
}

bool Download::endAs(TransferResult::End end, const std::string& error)
{
    m_result.end = end;
    m_result.error = error;
    switch (end) {
    case TransferResult::End::Complete:
        emit DownloadComplete();
        return true;
    case TransferResult::End::Cancelled:
        emit DownloadCancelled(m_result.bytesReceived);
        return false;
    case TransferResult::End::Error:
        emit DownloadError(error);
        return false;
    }
    return false;
}

void Download::noteUnusedProxy()
{
    if (m_setup->proxy.kind() != ProxyChoice::Kind::Direct)
        return;
    const std::vector<std::string> variables = proxyVariablesSet(processEnvironment);
    if (variables.empty())
        return;
    std::string names;
    for (const std::string& name : variables)
        names += (names.empty() ? "" : ", ") + name;
    m_result.failureDetail += (m_result.failureDetail.empty() ? "" : "; ") + ("the environment sets " + names)
        + ", but Tarvik connects directly unless its Proxy setting is \"system\" or a proxy's address";
}

Download::WaitEnd Download::waitBeforeRetry(std::chrono::milliseconds delay, int retry)
{
    const auto deadline = std::chrono::steady_clock::now() + delay;
    qint64 shown = -1;
    for (;;) {
        if (bCancel)
            return WaitEnd::Cancelled;
        if (m_abandonRetry)
            return WaitEnd::Abandoned;
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return WaitEnd::Elapsed;
        const qint64 seconds = std::chrono::ceil<std::chrono::seconds>(left).count();
        if (seconds != shown) {
            shown = seconds;
            // The handler may cancel or abandon; both are looked at before the next wait.
            emit DownloadRetrying(seconds, retry, m_setup->retry.retries());
            continue;
        }
        m_pump->passNow();
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(10)));
    }
}

Download::Attempt Download::transferOnce(
    HttpSession& session, const std::optional<KeptPart>& kept, bool retriesLeft)
{
    using End = Attempt::End;
    const auto failed = [this](std::string text, std::string detail, bool passing) {
        m_result.failureDetail = std::move(detail);
        Attempt attempt;
        attempt.error = std::move(text);
        attempt.mayPass = passing;
        return attempt;
    };

    auto url = std::make_unique<HttpRequest>(session);
    url->setAcceptCompressed(m_request.acceptCompressed);
    // A check of the answer's head may end it there.
    if (m_request.answerCheck)
        url->setMayEndEarly();
    // One connection appends to a part in order; one in pieces is continued in pieces.
    const KeptPart* part = kept && kept->record.sequential ? &*kept : nullptr;
    if (part)
        url->setRange(part->keptBytes, part->record.validator);
    // While the network keeps us waiting, the event loop runs and a cancel
    // takes effect at once rather than after the next piece.
    const HttpRequest::Waiter waiter = [this] {
        m_pump->passNow();
        return bCancel;
    };

    m_result.statusCode = 0;
    m_result.bodyHadOwnLength = false;
    m_result.bodyLength = -1;
    switch (url->open(m_Url, waiter)) {
    case HttpRequest::Outcome::Ok:
        m_result.statusCode = url->statusCode();
        m_result.effectiveUrl = url->effectiveUrl();
        break;
    case HttpRequest::Outcome::Failed:
        return failed("Could not find URL", url->failureText(), url->failureMayPass());
    case HttpRequest::Outcome::Interrupted:
        return Attempt::ended(End::Cancelled);
    }

    const RawHeaders head(url->headerBlock().value_or(std::string()));
    const auto lengths = head.fieldValues("Content-Length");
    if (RawHeaders::lengthsDisagree(lengths))
        return failed("Could not read URL", "a malformed answer (two different lengths)", false);
    std::optional<qint64> ownLength;
    if (!lengths.empty())
        ownLength = RawHeaders::toByteCount(lengths.front());
    bool chunked = false;
    for (const std::string& coding : head.fieldValues("Transfer-Encoding"))
        chunked = chunked || lowered(coding).find("chunked") != std::string::npos;
    m_result.bodyHadOwnLength = !lengths.empty() || chunked;

    // An answer that says to come back later is not the file while there are tries left;
    // the last one is delivered as any answer is, for the owner to judge.
    if (RetryPolicy::statusMayPass(m_result.statusCode) && retriesLeft) {
        Attempt attempt = failed("Could not read URL",
            "the server answered with status " + std::to_string(m_result.statusCode), true);
        if (const std::string after = head.firstValue("Retry-After"); !after.empty())
            attempt.retryAfter = RetryPolicy::parseRetryAfter(after);
        return attempt;
    }

    if (m_request.answerCheck
        && !m_request.answerCheck(url->headerBlock().value_or(std::string()), m_result.statusCode))
        return failed("Could not read URL", "the answer was not taken", false);
    if (m_request.describeByHead
        && !describeFromHead(url->headerBlock().value_or(std::string()), m_result.statusCode))
        return failed("Could not read URL", "the answer was not taken", false);

    // A range is appended only when it is the rest of the very file the part began.
    qint64 offset = 0;
    // The length of a coded body is not the file's: what it decodes to is known at its end.
    const bool coded = rangeanswer::isEncoded(head);
    std::optional<qint64> wholeLength = coded ? std::nullopt : ownLength;
    if (part) {
        if (m_result.statusCode == 416)
            return Attempt::ended(End::StartOver);
        if (m_result.statusCode == 206) {
            const auto range = rangeanswer::contentRange(head);
            const PartRecord& record = part->record;
            // The rest of the very version the part holds, as its validator names it.
            const bool sameFile = range && range->first == part->keptBytes && range->total >= 0
                && range->last == range->total - 1 && (record.length < 0 || range->total == record.length)
                && (!ownLength || *ownLength == range->total - range->first) && !rangeanswer::isEncoded(head)
                && rangeanswer::carries(head, record.validator);
            if (!sameFile) {
                qCInfo(lcTransfer) << "The server's range does not continue" << m_LocalFile.c_str()
                                   << "- asking for the whole file";
                return Attempt::ended(End::StartOver);
            }
            offset = part->keptBytes;
            wholeLength = range->total;
        }
        // A 200 is the whole file again, maybe a new version: it starts over below.
        if (m_result.statusCode == 200)
            followNewVersion(head);
    }
    // The length of the whole file, as the owner compares it with what the server announced.
    m_result.bodyLength = wholeLength.value_or(-1);
    noteDigest(head, m_result.statusCode, offset > 0);
    // A file received whole from its first byte is checked as it is written, not read again.
    std::optional<QCryptographicHash> hashing;
    if (m_expectedDigest && offset == 0)
        hashing.emplace(m_expectedDigest->algorithm);

    // Only an answer that can be the file goes into the part; an error page is kept
    // apart for the owner to look at, and never mixed into the bytes of a part.
    const bool intoPart = m_request.keepParts && (m_result.statusCode == 200 || offset > 0);
    std::unique_ptr<LocalFileWriter> file;
    const auto fileFailure = [&](const char* doing) {
        return DownloadFailure(doing + (" " + m_LocalFile) + ": " + file->errorString().toStdString());
    };
    const auto overLimit
        = [this](qint64 bytes) { return m_request.sizeLimit > 0 && bytes > m_request.sizeLimit; };
    bool isPart = false;
    // Written once the part is worth continuing.
    std::optional<PendingPartRecord> record;
    pump();
    file = std::make_unique<LocalFileWriter>(m_LocalFile);
    if (intoPart) {
        // A part begun anew takes no word of the old record, which waits to be written
        // until the new part is worth continuing: a kill meanwhile must not leave the old
        // version's ranges and validator beside the new bytes.
        if (offset == 0)
            partfile::removeRecordFor(m_LocalFile);
        isPart = file->openPart(partfile::partPathFor(m_LocalFile), offset > 0);
        if (isPart && file->offset() != offset) {
            // The part changed under us between the look and the open.
            file->discard();
            return Attempt::ended(End::StartOver);
        }
        if (isPart)
            record.emplace(
                m_LocalFile, offset == 0 ? freshRecord(head, wholeLength) : part->record, offset > 0);
    }
    const auto saveRecord = [&] {
        if (!record->save())
            qCWarning(lcTransfer) << "cannot write the record of" << m_LocalFile.c_str()
                                  << "- a later run starts it over";
    };
    if (!isPart && !file->open())
        throw fileFailure("Cannot open");

    // Every end that leaves the part for the next attempt writes out what it holds first.
    const auto keepOrDiscard = [&] {
        if (!isPart) {
            file->discard();
            return;
        }
        if (!file->keep())
            qCWarning(lcTransfer) << "cannot keep the part of" << m_LocalFile.c_str() << ":"
                                  << file->errorString();
        record->record().done = { ByteRange { 0, m_result.bytesReceived } };
        saveRecord();
    };

    try {
        // An answer that says in advance that it will pass the limit is not read at all.
        if (ownLength && overLimit(*ownLength)) {
            file->discard();
            return failed(m_request.sizeLimitText, m_request.sizeLimitText, false);
        }

        // 64 bits: videos over 2 GiB are common.
        qint64 counter = offset;
        m_result.bytesReceived = counter;
        m_result.bytesThisRun = 0;
        for (;;) {
            // The design's count of event passes around each read; MessagePump makes most of them cheap.
            pump(5);
            const HttpRequest::Read piece = url->read(readSize, waiter);
            pump(16);
            if (piece.outcome == HttpRequest::Outcome::Failed) {
                pump();
                Attempt attempt = failed("Could not read URL", url->failureText(), url->failureMayPass());
                url.reset();
                keepOrDiscard();
                return attempt;
            }
            if (piece.outcome == HttpRequest::Outcome::Interrupted) {
                pump();
                url.reset();
                keepOrDiscard();
                return Attempt::ended(End::Cancelled);
            }
            pump();
            counter += qint64(piece.data.size());
            m_result.bytesReceived = counter;
            m_result.bytesThisRun += qint64(piece.data.size());
            if (overLimit(counter)) {
                url.reset();
                file->discard();
                return failed(m_request.sizeLimitText, m_request.sizeLimitText, false);
            }
            pump();
            const bool last = piece.data.empty();
            if (!last) {
                if (!file->append(piece.data))
                    throw fileFailure("Cannot write");
                if (hashing)
                    hashing->addData(QByteArrayView(piece.data.data(), qsizetype(piece.data.size())));
                // Of the part in order its size tells what it holds: the record is written once.
                if (record && !record->saved() && record->due(m_result.bytesThisRun))
                    saveRecord();
                pump();
            }
            emit DownloadProgress(progressValue(counter));
            pump();
            if (bCancel) {
                pump();
                url.reset();
                keepOrDiscard();
                return Attempt::ended(End::Cancelled);
            }
            pump();
            if (last) {
                url.reset();
                if (coded)
                    m_result.bodyLength = counter;
                // A part takes the file's name only when it is the whole file.
                if (isPart && m_result.bodyLength >= 0 && counter != m_result.bodyLength) {
                    keepOrDiscard();
                    return failed("Could not read URL", "the answer ended short of the file", true);
                }
                switch (checkDigest(*file, hashing ? std::optional(hashing->result()) : std::nullopt)) {
                case DigestCheck::Holds:
                    break;
                case DigestCheck::Differs:
                    file->discard();
                    return Attempt::ended(End::DigestMismatch);
                case DigestCheck::Stopped:
                    keepOrDiscard();
                    return Attempt::ended(End::Cancelled);
                }
                completeFile(file, isPart);
                return Attempt::ended(End::Completed);
            }
        }
    } catch (...) {
        // A file that cannot be written is final: nothing of it is kept.
        url.reset();
        if (file)
            file->discard();
        if (m_request.keepParts)
            partfile::removeFor(m_LocalFile);
        CloseInternet();
        throw;
    }
}

void Download::noteDigest(const RawHeaders& head, long status, bool continuing)
{
    // A range answer without one leaves the digest of the version that the part began with.
    if (auto digest = FileDigest::fromHead(head, status))
        m_expectedDigest = std::move(digest);
    else if (!continuing)
        m_expectedDigest.reset();
}

Download::DigestCheck Download::checkDigest(LocalFileWriter& file, const std::optional<QByteArray>& computed)
{
    if (!m_expectedDigest || !file.close())
        return DigestCheck::Holds;
    // A large file takes a while to read again: the window goes on meanwhile, and a cancel stops it.
    const auto found
        = computed ? computed : digestOfFile(file.temporaryPath(), m_expectedDigest->algorithm, [this] {
              m_pump->passNow();
              return bCancel;
          });
    if (!computed && bCancel)
        return DigestCheck::Stopped;
    if (found && *found == m_expectedDigest->expected)
        return DigestCheck::Holds;
    m_result.failureDetail = found
        ? "the file is not the one the server's " + m_expectedDigest->description + " describes"
        : "the file could not be read to check its " + m_expectedDigest->description;
    qCWarning(lcTransfer) << m_LocalFile.c_str() << ":" << m_result.failureDetail.c_str();
    return DigestCheck::Differs;
}

qint64 Download::progressValue(qint64 counter) const
{
    if (!(m_info.fileSize > 0))
        return counter;
    const double percent = std::nearbyint(double(counter) / double(m_info.fileSize) * 100.0);
    // A size of a small fraction of a byte, from a strange header or the owner, must not overflow.
    constexpr double beyondRange = 0x1p63;
    return percent < beyondRange ? qint64(percent) : std::numeric_limits<qint64>::max();
}
