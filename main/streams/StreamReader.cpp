/*
 * Turns an address into a StreamPlan: read() fetches the first text, takes it as HLS or DASH,
 * gathers the tracks, fetches the keys their pieces name and digests the result into the
 * fingerprint. For HLS, readHls() and readMedia() call each other while a variant leads to a
 * further master playlist. A stop asked for by pass() travels up as nullopt or false, while a
 * stream that cannot be had is thrown as a StreamError. m_visited and m_texts build up over one
 * read(), which clears them first.
 */
#include "streams/StreamReader.h"

#include "streams/DashManifest.h"
#include "streams/HlsPlaylist.h"
#include "streams/QualityChoice.h"
#include "streams/StreamError.h"
#include "streams/StreamsLog.h"
#include "transfer/http/RawHeaders.h"
#include "transfer/http/SideRequest.h"

#include <QCryptographicHash>
#include <algorithm>

namespace {

// A status of 0 or below means no HTTP answer came, so there is no number to show.
std::string statusText(const SideRequest& request)
{
    return request.statusCode() > 0 ? "HTTP " + std::to_string(request.statusCode()) : "no answer";
}

} // namespace

StreamReader::StreamReader(std::shared_ptr<HttpSession> session, Pass pass)
    : m_session(std::move(session))
    , m_pass(std::move(pass))
{
}

void StreamReader::noteText(const std::string& text)
{
    // Each text adds a SHA-256 in hex, 64 characters whatever its size, so the order and the
    // limits of the texts stay distinct in m_texts without keeping the texts themselves.
    m_texts += QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256)
                   .toHex()
                   .toStdString();
}

std::optional<StreamReader::Text> StreamReader::fetchText(const std::string& address)
{
    SideRequest request(m_session, SideRequest::Kind::Page, address, streamlimits::maxTextBytes);
    if (!request.started())
        throw StreamError(std::string(streamtexts::Unreadable) + ": the address cannot be asked for");
    const bool finished = request.finish(m_pass);
    // An unfinished request counts as a stop only if pass() says so when asked again; otherwise
    // the checks below judge it. So pass() has to go on answering true once it has: falling back
    // to false would turn a cancel into an error.
    if (!finished && m_pass && m_pass()) {
        m_stopped = true;
        return std::nullopt;
    }
    // Asked before the general check, so that a text over the limit is reported as too large and
    // not as a failed download.
    if (request.overLimit())
        throw StreamError(streamtexts::TooLarge);
    if (!request.succeeded() || request.statusCode() != 200)
        throw StreamError(
            std::string("The stream's playlist could not be downloaded: ") + statusText(request));
    // What it names is resolved against where it came from in the end.
    const std::string from = request.effectiveUrl();
    return Text { request.body(), from.empty() ? address : from };
}

std::optional<std::string> StreamReader::fetchKey(const std::string& address)
{
    // A key is 16 bytes, so a small limit is plenty. A request that never started is no stop
    // unless pass() says so, and otherwise ends in the download error below.
    SideRequest request(m_session, SideRequest::Kind::Page, address, 4096);
    const bool finished = request.started() && request.finish(m_pass);
    if (!finished && m_pass && m_pass()) {
        m_stopped = true;
        return std::nullopt;
    }
    if (!request.succeeded() || request.statusCode() != 200)
        throw StreamError(std::string("The stream's key could not be downloaded: ") + statusText(request));
    // An error page sent with status 200 would otherwise be taken for a key and fail only later,
    // at decryption.
    if (request.body().size() != 16)
        throw StreamError("The stream's key is not a key of 16 bytes");
    return request.body();
}

// Nothing here throws: any doubt about the length or the ranges gives nullopt, and the caller then
// keeps the piece whole. A stop gives nullopt too, which is why the caller asks pass() itself.
std::optional<qint64> StreamReader::rangedLength(const std::string& address)
{
    SideRequest request(m_session, SideRequest::Kind::Head, address);
    if (!request.started() || !request.finish(m_pass) || !request.headerBlock()
        || request.statusCode() != 200)
        return std::nullopt;
    const RawHeaders head(*request.headerBlock());
    const std::vector<std::string> lengths = head.fieldValues("Content-Length");
    const std::vector<std::string> ranges = head.fieldValues("Accept-Ranges");
    if (lengths.size() != 1 || ranges.empty() || ranges.front() != "bytes")
        return std::nullopt;
    return RawHeaders::toByteCount(lengths.front());
}

bool StreamReader::readMedia(StreamPlan& plan, const std::string& address, StreamTrack::Kind kind,
    std::optional<int> heightLimit, int depth)
{
    // Addresses are noted as the playlists name them, before any redirect. The set covers the
    // whole read(), so a second visit is refused even when it comes from another branch.
    if (!m_visited.insert(address).second)
        throw StreamError(streamtexts::Loop);
    const std::optional<Text> text = fetchText(address);
    if (!text)
        return false;
    noteText(text->body);
    if (hlsplaylist::isMaster(text->body)) {
        // read() starts at depth 1 and each master found below another adds 1, so the recursion
        // ends even where every address is new.
        if (depth >= streamlimits::maxNesting)
            throw StreamError(streamtexts::TooDeep);
        return readHls(plan, *text, heightLimit, depth + 1);
    }
    plan.tracks.push_back(hlsplaylist::parseMedia(text->body, text->address, kind));
    // The count covers the tracks already in the plan as well as the one just added, so video and
    // audio share the limit.
    if (plan.pieceCount() > streamlimits::maxPieces)
        throw StreamError(streamtexts::TooManyPieces);
    return true;
}

bool StreamReader::readHls(StreamPlan& plan, const Text& text, std::optional<int> heightLimit, int depth)
{
    if (!hlsplaylist::isMaster(text.body)) {
        plan.tracks.push_back(hlsplaylist::parseMedia(text.body, text.address, StreamTrack::Kind::Muxed));
        return true;
    }
    hlsplaylist::Master master = hlsplaylist::parseMaster(text.body, text.address);
    // The sound alone is a variant only where there is nothing else.
    if (!std::ranges::all_of(master.variants, &hlsplaylist::Variant::audioOnly))
        std::erase_if(master.variants, [](const hlsplaylist::Variant& variant) { return variant.audioOnly; });
    // Built after the sound-only variants are gone and in the same order, because the index that
    // chooseQuality() returns is used on master.variants directly.
    std::vector<QualityCandidate> candidates;
    for (const hlsplaylist::Variant& variant : master.variants)
        candidates.push_back({ variant.bandwidth, variant.height });
    const hlsplaylist::Variant& variant
        = master.variants[std::size_t(chooseQuality(candidates, heightLimit))];

    // The variant's audio, when it comes apart: the group's default rendition, else its first.
    const hlsplaylist::Rendition* audio = nullptr;
    // The first match is taken, and only a default may displace one that is not. Of A, B (default)
    // and C (default), B is kept.
    for (const hlsplaylist::Rendition& rendition : master.renditions) {
        if (rendition.type != "AUDIO" || rendition.groupId != variant.audioGroup
            || variant.audioGroup.empty())
            continue;
        if (!audio || (rendition.isDefault && !audio->isDefault))
            audio = &rendition;
    }
    // A rendition without an address has its sound in the variant's own pieces, so the track stays
    // Muxed. One with the variant's address must not be read again either: readMedia() would
    // report a loop.
    const bool audioApart = audio && !audio->url.empty() && audio->url != variant.url;
    const std::size_t first = plan.tracks.size();
    if (!readMedia(plan, variant.url, audioApart ? StreamTrack::Kind::Video : StreamTrack::Kind::Muxed,
            heightLimit, depth))
        return false;
    // Covers just the tracks that the variant added, from first on, and runs before the audio is
    // read, so the audio track does not get the variant's figure.
    for (std::size_t i = first; i < plan.tracks.size(); ++i)
        plan.tracks[i].bandwidth = variant.bandwidth;
    if (audioApart && !readMedia(plan, audio->url, StreamTrack::Kind::Audio, heightLimit, depth))
        return false;
    return true;
}

bool StreamReader::splitSingleFiles(StreamPlan& plan)
{
    for (StreamTrack& track : plan.tracks) {
        if (!track.singleFile)
            continue;
        std::vector<StreamPiece> pieces;
        for (const StreamPiece& piece : track.pieces) {
            // Initialisation pieces and pieces that already have a range are not asked about; they
            // pass through unchanged.
            const std::optional<qint64> length
                = piece.from < 0 && !piece.init ? rangedLength(piece.url) : std::nullopt;
            if (m_pass && m_pass()) {
                m_stopped = true;
                return false;
            }
            if (!length || *length <= 0) {
                pieces.push_back(piece);
                continue;
            }
            // Rounded up, so the last part may be short. A file of 5 MiB gives 3 parts, [0, 2),
            // [2, 4) and [4, 5) MiB; if it plays 100 seconds, they get 40, 40 and 20.
            const qint64 count = (*length + singleFilePiece - 1) / singleFilePiece;
            for (qint64 k = 0; k < count; ++k) {
                // The copy carries over the address, the group, the key and the initialisation
                // piece; only the range and the duration differ from part to part.
                StreamPiece part = piece;
                part.from = k * singleFilePiece;
                part.to = std::min(*length, part.from + singleFilePiece);
                part.duration = piece.duration * double(part.to - part.from) / double(*length);
                pieces.push_back(std::move(part));
            }
            if (pieces.size() > streamlimits::maxPieces)
                throw StreamError(streamtexts::TooManyPieces);
        }
        track.pieces = std::move(pieces);
    }
    return true;
}

std::optional<StreamPlan> StreamReader::read(const std::string& address, std::optional<int> heightLimit)
{
    m_visited.clear();
    m_texts.clear();
    m_stopped = false;
    StreamPlan plan;
    // The first address counts as read, so a playlist further down that names it is a loop.
    m_visited.insert(address);
    const std::optional<Text> text = fetchText(address);
    if (!text)
        return std::nullopt;
    noteText(text->body);
    if (hlsplaylist::isPlaylist(text->body)) {
        if (!readHls(plan, *text, heightLimit, 1))
            return std::nullopt;
    } else if (dashmanifest::isManifest(text->body)) {
        plan.tracks = dashmanifest::parse(text->body, text->address, heightLimit);
        if (!splitSingleFiles(plan))
            return std::nullopt;
    } else {
        throw StreamError(
            std::string(streamtexts::Unreadable) + ": it is neither an HLS playlist nor a DASH manifest");
    }

    for (const StreamTrack& track : plan.tracks) {
        for (const StreamPiece& piece : track.pieces) {
            // Pieces commonly share a key, so each address is fetched once, and only after the
            // tracks are settled: variants not chosen cost no key request.
            if (piece.key && !plan.keys.contains(piece.key->url)) {
                const std::optional<std::string> key = fetchKey(piece.key->url);
                if (!key)
                    return std::nullopt;
                plan.keys.emplace(piece.key->url, *key);
            }
        }
    }

    // The ranges go in as well as the texts: when a single file split by its length grows, its
    // last range changes and so does the fingerprint, though the manifest reads the same. The
    // bytes of the keys are not part of it.
    QCryptographicHash digest(QCryptographicHash::Sha256);
    digest.addData(QByteArray::fromStdString(address));
    digest.addData(QByteArray::fromStdString(m_texts));
    for (const StreamTrack& track : plan.tracks) {
        for (const StreamPiece& piece : track.pieces)
            digest.addData(QByteArray::fromStdString(
                piece.url + ' ' + std::to_string(piece.from) + ' ' + std::to_string(piece.to) + '\n'));
    }
    plan.fingerprint = digest.result().toHex().toStdString();
    qCInfo(lcStreams) << "stream of" << plan.tracks.size() << "tracks and" << plan.pieceCount() << "pieces";
    return plan;
}
