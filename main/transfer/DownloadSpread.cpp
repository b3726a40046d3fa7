// A transfer over one or more connections to the file's server, for a file of
// announced length whose server offers ranges.

#include "transfer/Download.h"

#include "transfer/AsciiCase.h"
#include "transfer/HttpSession.h"
#include "transfer/LocalFileWriter.h"
#include "transfer/MessagePump.h"
#include "transfer/RawHeaders.h"
#include "transfer/SegmentedTransfer.h"

bool Download::spreadTransfer(const std::shared_ptr<HttpSession>& session)
{
    std::unique_ptr<LocalFileWriter> file;
    const auto fileFailure = [&](const char* doing) {
        return DownloadFailure(doing + (" " + m_LocalFile) + ": " + file->errorString().toStdString());
    };
    const auto overLimit = [this](qint64 bytes) { return m_sizeLimit > 0 && bytes > m_sizeLimit; };
    // Set when the answer is turned down; told once every connection is closed.
    std::string rejection;
    bool tooLarge = false;
    qint64 seen = -1;

    SegmentedTransfer::Hooks hooks;
    hooks.firstHead = [&](const std::string& block, long status) {
        m_statusCode = status;
        const RawHeaders head(block);
        const auto lengths = head.fieldValues("Content-Length");
        if (RawHeaders::lengthsDisagree(lengths)) {
            rejection = "Could not read URL";
            m_failureDetail = "a malformed answer (two different lengths)";
            return false;
        }
        bool chunked = false;
        for (const std::string& coding : head.fieldValues("Transfer-Encoding"))
            chunked = chunked || lowered(coding).find("chunked") != std::string::npos;
        m_bodyHadOwnLength = !lengths.empty() || chunked;
        m_bodyLength = lengths.empty() ? -1 : RawHeaders::toByteCount(lengths.front()).value_or(-1);
        pump();
        file = std::make_unique<LocalFileWriter>(m_LocalFile);
        if (!file->open())
            throw fileFailure("Cannot open");
        if (!lengths.empty()) {
            if (const auto length = RawHeaders::toByteCount(lengths.front()); length && overLimit(*length)) {
                rejection = m_sizeLimitText;
                m_failureDetail = m_sizeLimitText;
                return false;
            }
        }
        return true;
    };
    hooks.write = [&](qint64 offset, std::string_view bytes) { return file && file->writeAt(offset, bytes); };
    hooks.progress = [&](qint64 received) {
        m_bytesReceived = received;
        tooLarge = overLimit(received);
        if (!tooLarge)
            emit DownloadProgress(progressValue(received));
    };
    hooks.pass = [&] {
        // While nothing arrives the loop runs at once; while bytes flow, now and then.
        if (m_bytesReceived == seen)
            m_pump->passNow();
        else
            m_pump->pump();
        seen = m_bytesReceived;
        return bCancel || tooLarge;
    };

    SegmentedTransfer spread(*session, m_Url, m_announcedLength, m_connectionTuning, session->stallLimit(),
        std::move(hooks));
    SegmentedTransfer::End end;
    try {
        end = spread.run();
    } catch (...) {
        CloseInternet();
        throw;
    }
    m_connectionsUsed = std::max(1, spread.peakConnections());
    m_bytesReceived = spread.received();
    if (m_statusCode == 0)
        m_statusCode = spread.statusCode();
    CloseInternet();
    const auto discard = [&] {
        if (file)
            file->discard();
    };

    switch (end) {
    case SegmentedTransfer::End::Complete:
        // As a plain transfer ends: the last value once more, for the empty read.
        emit DownloadProgress(progressValue(m_bytesReceived));
        pump();
        if (bCancel) {
            discard();
            m_failureDetail = "cancelled";
            emit DownloadCancelled(m_bytesReceived);
            return false;
        }
        if (!file) {
            file = std::make_unique<LocalFileWriter>(m_LocalFile);
            if (!file->open())
                throw fileFailure("Cannot open");
        }
        if (m_holdCompletedFile) {
            if (!file->close())
                throw fileFailure("Cannot write");
            m_heldFile = std::move(file);
        } else if (!file->commit()) {
            throw fileFailure("Cannot replace");
        }
        emit DownloadComplete();
        return true;
    case SegmentedTransfer::End::NotFound:
        discard();
        m_failureDetail = spread.failure();
        emit DownloadError("Could not find URL");
        return false;
    case SegmentedTransfer::End::ReadFailed:
        discard();
        m_failureDetail = spread.failure();
        emit DownloadError("Could not read URL");
        return false;
    case SegmentedTransfer::End::WriteFailed: {
        const DownloadFailure failure = fileFailure("Cannot write");
        discard();
        throw failure;
    }
    case SegmentedTransfer::End::Rejected:
        discard();
        emit DownloadError(rejection);
        return false;
    case SegmentedTransfer::End::Cancelled:
        discard();
        m_failureDetail = tooLarge ? m_sizeLimitText : std::string("cancelled");
        if (tooLarge)
            emit DownloadError(m_sizeLimitText);
        else
            emit DownloadCancelled(m_bytesReceived);
        return false;
    }
    return false;
}
