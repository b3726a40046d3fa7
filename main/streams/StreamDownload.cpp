/*
 * Runs a download as a chain of steps, each of which can end it: read the address into a plan,
 * open the piece store, fetch the pieces, join them. The plan and the store live in run and are
 * lent to the fetcher and the joiner. The same pass callback goes to the reader, the fetcher and
 * the joiner, so a cancel can take hold in each of them.
 */
#include "streams/StreamDownload.h"

#include "streams/PieceFetcher.h"
#include "streams/PieceStore.h"
#include "streams/StreamError.h"
#include "streams/StreamJoiner.h"
#include "streams/StreamReader.h"
#include "streams/StreamsLog.h"

#include <QFileInfo>

StreamDownload::StreamDownload(
    std::shared_ptr<HttpSession> session, std::function<bool()> pass, Progress progress, Retrying retrying)
    : m_session(std::move(session))
    , m_pass(std::move(pass))
    , m_progress(std::move(progress))
    , m_retrying(std::move(retrying))
{
}

std::vector<std::string> StreamDownload::filesFor(const std::string& target)
{
    const std::string base = StreamJoiner::baseOf(target);
    // "film.m3u8" gives "film.mp4" and "film.mkv"; the base comes from the joiner's own rule, so
    // the names agree with what join produces.
    return { base + ".mp4", base + ".mkv" };
}

bool StreamDownload::keptFor(const std::string& target)
{
    return QFileInfo(QString::fromStdString(PieceStore::folderFor(target))).isDir();
}

void StreamDownload::removeKept(const std::string& target)
{
    if (keptFor(target))
        PieceStore(target).remove();
}

StreamDownload::Result StreamDownload::run(const Request& request)
{
    using End = Result::End;
    m_fetched = 0;
    m_peak = 0;
    // A result starts out as Failed, so the failing paths below set only the reason.
    Result result;
    if (!m_session) {
        result.failure = "The stream could not be downloaded: no connection can be made";
        return result;
    }
    std::optional<StreamPlan> plan;
    try {
        plan = StreamReader(m_session, m_pass).read(request.address, request.heightLimit);
    } catch (const StreamError& error) {
        result.failure = error.what();
        qCInfo(lcStreams) << "refused:" << error.what();
        return result;
    }
    // A plan that is missing without a StreamError means that the reading was cancelled.
    if (!plan) {
        result.end = End::Cancelled;
        return result;
    }

    PieceStore store(request.target);
    // The fingerprint ties kept pieces to what was just read, which is why the store opens only
    // after the plan is there.
    if (!store.open(request.address, plan->fingerprint)) {
        result.failure = "The stream's pieces cannot be kept in " + store.folder();
        return result;
    }
    PieceFetcher fetcher(*m_session, *plan, store, request.connections, request.retry, request.stallLimit,
        { m_progress, m_pass, m_retrying });
    const PieceFetcher::End fetched = fetcher.run();
    // Taken before the end is judged, so that the counts also hold for a cancelled or failed run.
    m_fetched = fetcher.bytesFetched();
    m_peak = fetcher.peakConnections();
    if (fetched == PieceFetcher::End::Cancelled) {
        result.end = End::Cancelled;
        return result;
    }
    if (fetched == PieceFetcher::End::Failed) {
        result.failure = fetcher.failure();
        return result;
    }

    StreamJoiner joiner(*plan, store, m_pass);
    switch (joiner.join(StreamJoiner::baseOf(request.target), request.trashReplaced)) {
    case StreamJoiner::End::Complete:
        // The pieces go only once the joined file is in place; after a cancel or a failure they
        // stay, and a later run can continue with them.
        store.remove();
        result.end = End::Complete;
        result.file = joiner.file();
        return result;
    case StreamJoiner::End::Cancelled:
        result.end = End::Cancelled;
        return result;
    case StreamJoiner::End::Failed:
        result.failure = joiner.failure();
        return result;
    }
    return result;
}
