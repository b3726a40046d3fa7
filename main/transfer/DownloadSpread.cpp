// A transfer over one or more connections to the file's server, for a file of
// announced length whose server offers ranges.

#include "platform/MessagePump.h"
#include "transfer/Download.h"
#include "transfer/TransferLog.h"
#include "transfer/files/LocalFileWriter.h"
#include "transfer/files/PartFile.h"
#include "transfer/http/HttpSession.h"
#include "transfer/http/RawHeaders.h"
#include "transfer/ranges/RangeAnswer.h"
#include "transfer/ranges/SegmentedTransfer.h"
#include "transfer/text/AsciiCase.h"

#include <algorithm>

Download::Attempt Download::spreadOnce(HttpSession& session, bool retriesLeft, const KeptPart* part)
{
    using End = Attempt::End;
    std::unique_ptr<LocalFileWriter> file;
    bool isPart = false;
    bool rejectionMayPass = false;
    std::optional<std::chrono::milliseconds> retryAfter;
    const auto fileFailure = [&](const char* doing) {
        return DownloadFailure(doing + (" " + m_LocalFile) + ": " + file->errorString().toStdString());
    };
    const auto overLimit
        = [this](qint64 bytes) { return m_request.sizeLimit > 0 && bytes > m_request.sizeLimit; };
    // Set when the answer is turned down; told once every connection is closed.
    std::string rejection;
    // The part could not be opened as it was looked at: it starts over.
    bool partLost = false;
    const qint64 kept = part ? part->keptBytes : 0;
    bool tooLarge = false;
    bool coded = false;
    qint64 seen = -1;
    // The part's record, written once the part is worth continuing.
    std::optional<PendingPartRecord> pending;
    // A transfer that learns of its file from its first answer learns its length there too.
    const bool lengthUnknown = !part && m_request.describeByHead;

    SegmentedTransfer::Hooks hooks;
    hooks.firstHead = [&](const std::string& block, long status) {
        m_result.statusCode = status;
        const RawHeaders head(block);
        const auto lengths = head.fieldValues("Content-Length");
        if (RawHeaders::lengthsDisagree(lengths)) {
            rejection = "Could not read URL";
            m_result.failureDetail = "a malformed answer (two different lengths)";
            return false;
        }
        bool chunked = false;
        for (const std::string& coding : head.fieldValues("Transfer-Encoding"))
            chunked = chunked || lowered(coding).find("chunked") != std::string::npos;
        m_result.bodyHadOwnLength = !lengths.empty() || chunked;
        // The length of a coded body is not the file's: what it decodes to is known at its end.
        coded = rangeanswer::isEncoded(head);
        m_result.bodyLength
            = lengths.empty() || coded ? -1 : RawHeaders::toByteCount(lengths.front()).value_or(-1);
        // A range answer continues the part, whose record knows the whole length.
        if (part && status == 206)
            m_result.bodyLength = part->record.length;
        noteDigest(head, status, part && status == 206);
        // An answer that says to come back later is not the file while there are tries left.
        if (RetryPolicy::statusMayPass(status) && retriesLeft) {
            rejection = "Could not read URL";
            m_result.failureDetail = "the server answered with status " + std::to_string(status);
            rejectionMayPass = true;
            if (const auto after = head.fieldValues("Retry-After"); !after.empty())
                retryAfter = RetryPolicy::parseRetryAfter(after.front());
            return false;
        }
        if (m_request.describeByHead && !describeFromHead(block, status)) {
            rejection = "Could not read URL";
            m_result.failureDetail = "the answer was not taken";
            return false;
        }
        pump();
        file = std::make_unique<LocalFileWriter>(m_LocalFile);
        if (part) {
            // The part as it was looked at, to be written at its places.
            isPart = file->openPart(partfile::partPathFor(m_LocalFile), true);
            if (!isPart || file->offset() < part->kept.back().end) {
                partLost = true;
                if (isPart)
                    file->keep();
                file.reset();
                isPart = false;
                return false;
            }
            PartRecord record = part->record;
            record.sequential = false;
            record.done = part->kept;
            // Said at once: from here on the part is written in pieces.
            pending.emplace(m_LocalFile, std::move(record));
            pending->save();
            return true;
        }
        // The pieces land in the part at their places; its record names those written. The
        // old record goes first, as for a part begun on one connection.
        if (m_request.keepParts && status == 200)
            partfile::removeRecordFor(m_LocalFile);
        if (m_request.keepParts && status == 200
            && file->openPart(partfile::partPathFor(m_LocalFile), false)) {
            isPart = true;
            std::optional<qint64> length;
            if (!lengths.empty())
                length = RawHeaders::toByteCount(lengths.front());
            PartRecord record = freshRecord(head, length);
            record.sequential = false;
            pending.emplace(m_LocalFile, std::move(record));
        } else if (!file->open()) {
            throw fileFailure("Cannot open");
        }
        if (!lengths.empty()) {
            if (const auto length = RawHeaders::toByteCount(lengths.front()); length && overLimit(*length)) {
                rejection = m_request.sizeLimitText;
                m_result.failureDetail = m_request.sizeLimitText;
                return false;
            }
        }
        return true;
    };
    hooks.write = [&](qint64 offset, std::string_view bytes) { return file && file->writeAt(offset, bytes); };
    // The record of a part written in pieces follows what is in order now and then, so that
    // a kill leaves it continuable from there.
    SegmentedTransfer* running = nullptr;
    auto lastSave = std::chrono::steady_clock::now();
    // The record names the pieces that are in the part, so that a kill leaves every one of
    // them to be continued; what waits in memory is written first.
    const auto saveWritten = [&] {
        lastSave = std::chrono::steady_clock::now();
        if (!isPart || !pending || !running || !running->writeOut())
            return;
        pending->record().done = running->doneRanges();
        if (!pending->save())
            qCWarning(lcTransfer) << "cannot write the record of" << m_LocalFile.c_str();
    };
    hooks.progress = [&](qint64 received) {
        // Nothing to tell of a file that its answer has yet to describe.
        if (m_request.describeByHead)
            return;
        // The first record once the part is worth continuing, then every second.
        if (pending
            && (pending->saved() ? std::chrono::steady_clock::now() - lastSave >= std::chrono::seconds(1)
                                 : pending->due(received)))
            saveWritten();
        m_result.bytesThisRun = received;
        m_result.bytesReceived = kept + received;
        tooLarge = overLimit(m_result.bytesReceived);
        if (!tooLarge)
            emit DownloadProgress(progressValue(m_result.bytesReceived));
    };
    auto lastPass = std::chrono::steady_clock::now();
    hooks.pass = [&] {
        // While nothing arrives the loop runs at once; while bytes flow, every few
        // milliseconds: one step may carry megabytes.
        const auto now = std::chrono::steady_clock::now();
        if (m_result.bytesReceived == seen || now - lastPass >= std::chrono::milliseconds(4)) {
            m_pump->passNow();
            lastPass = std::chrono::steady_clock::now();
        }
        seen = m_result.bytesReceived;
        return bCancel || tooLarge;
    };

    SegmentedTransfer::Start start;
    if (part) {
        start.kept = part->kept;
        start.validator = part->record.validator;
    }
    const qint64 length = part ? part->record.length : lengthUnknown ? -1 : m_info.announcedLength;
    SegmentedTransfer spread(session, m_Url, length, m_setup->connectionTuning, session.stallLimit(),
        std::move(hooks), std::move(start));
    running = &spread;
    SegmentedTransfer::End end;
    try {
        end = spread.run();
    } catch (...) {
        if (file)
            file->discard();
        if (m_request.keepParts)
            partfile::removeFor(m_LocalFile);
        throw;
    }
    m_result.connectionsUsed = std::max(1, spread.peakConnections());
    m_result.bytesThisRun = spread.received();
    m_result.bytesReceived = kept + spread.received();
    if (m_result.statusCode == 0)
        m_result.statusCode = spread.statusCode();
    const auto discard = [&] {
        if (file)
            file->discard();
    };
    // A stop keeps every piece that was written: a later attempt asks for the rest alone.
    const auto keepWhatArrived = [&] {
        if (!isPart) {
            discard();
            return;
        }
        file->keep();
        if (!pending) {
            partfile::removeFor(m_LocalFile);
            return;
        }
        pending->record().done = spread.doneRanges();
        if (!pending->save())
            partfile::removeFor(m_LocalFile);
    };
    const auto failed = [&](std::string text, std::string detail, bool passing) {
        m_result.failureDetail = std::move(detail);
        Attempt attempt;
        attempt.error = std::move(text);
        attempt.mayPass = passing;
        return attempt;
    };

    switch (end) {
    case SegmentedTransfer::End::Complete:
        if (coded)
            m_result.bodyLength = m_result.bytesReceived;
        // As a plain transfer ends: the last value once more, for the empty read.
        emit DownloadProgress(progressValue(m_result.bytesReceived));
        pump();
        if (bCancel) {
            keepWhatArrived();
            return Attempt::ended(End::Cancelled);
        }
        if (!file) {
            file = std::make_unique<LocalFileWriter>(m_LocalFile);
            if (!file->open())
                throw fileFailure("Cannot open");
        }
        switch (checkDigest(*file)) {
        case DigestCheck::Holds:
            break;
        case DigestCheck::Differs:
            discard();
            return Attempt::ended(End::DigestMismatch);
        case DigestCheck::Stopped:
            keepWhatArrived();
            return Attempt::ended(End::Cancelled);
        }
        completeFile(file, isPart);
        return Attempt::ended(End::Completed);
    case SegmentedTransfer::End::Changed:
        // What the part holds is of another version: it goes, and the file starts over.
        if (!spread.newVersionHead().empty())
            followNewVersion(RawHeaders(spread.newVersionHead()));
        discard();
        return Attempt::ended(End::StartOver);
    case SegmentedTransfer::End::Incomplete: {
        discard();
        if (m_request.keepParts)
            partfile::removeFor(m_LocalFile);
        Attempt attempt = failed("Could not read URL", spread.failure(), false);
        return attempt;
    }
    case SegmentedTransfer::End::NotFound:
        discard();
        // The server described this file a moment ago: what kept it from answering may pass.
        return failed("Could not find URL", spread.failure(), true);
    case SegmentedTransfer::End::ReadFailed: {
        keepWhatArrived();
        Attempt attempt = failed("Could not read URL", spread.failure(), true);
        attempt.rangesBroke = spread.rangesBroke();
        return attempt;
    }
    case SegmentedTransfer::End::WriteFailed: {
        const DownloadFailure failure = fileFailure("Cannot write");
        discard();
        if (m_request.keepParts)
            partfile::removeFor(m_LocalFile);
        throw failure;
    }
    case SegmentedTransfer::End::Rejected: {
        if (partLost)
            return Attempt::ended(End::StartOver);
        discard();
        Attempt attempt = failed(rejection, m_result.failureDetail, rejectionMayPass);
        attempt.retryAfter = retryAfter;
        return attempt;
    }
    case SegmentedTransfer::End::Cancelled:
        if (tooLarge) {
            discard();
            return failed(m_request.sizeLimitText, m_request.sizeLimitText, false);
        }
        keepWhatArrived();
        return Attempt::ended(End::Cancelled);
    }
    return failed("Could not read URL", spread.failure(), false);
}
