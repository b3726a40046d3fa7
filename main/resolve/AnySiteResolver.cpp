/*
 * Resolves an address by a GET whose head tells media from a page, then, for a page, by asking its
 * candidates in turn until one answers as media. resolve() does the first part and hands the page
 * to resolveInPage(), which asks through askCandidate(); that one falls back to headByGet() where
 * a HEAD is refused. The page comes through the resolver's own fetcher, while the questions go to
 * m_download. The search ends at the first hit, so the facts m_download holds then are those of
 * the media found.
 */
#include "resolve/AnySiteResolver.h"

#include "resolve/LinkResolver.h"
#include "resolve/ParseFile.h"
#include "transfer/Download.h"
#include "transfer/http/RawHeaders.h"
#include "transfer/ranges/RangeAnswer.h"

#include <QLoggingCategory>
#include <exception>
#include <optional>
#include <utility>

// Defined in LinkResolver.cpp, so both resolvers log under one category.
Q_DECLARE_LOGGING_CATEGORY(lcResolve)

namespace {

bool success(long status)
{
    return status >= 200 && status <= 299;
}

std::string verdictFor(const AnySiteResolver::Asked& asked)
{
    // Status 0 is no success either, so it has to be caught before the test below would report it
    // as "status 0".
    if (asked.status == 0)
        return "no answer";
    if (!success(asked.status))
        return "status " + std::to_string(asked.status);
    if (asked.answer.isStream())
        return std::string("a stream (")
            + (asked.answer.streamFormat() == MediaAnswer::StreamFormat::Hls ? "HLS" : "DASH") + ")";
    if (asked.answer.isMedia())
        return "media ("
            + (asked.answer.mediaType().empty() ? asked.answer.extension() : asked.answer.mediaType()) + ")";
    return "not media (" + (asked.contentType.empty() ? std::string("no type") : asked.contentType) + ")";
}

} // namespace

AnySiteResolver::AnySiteResolver(LinkResolver& resolver, Download& download)
    : m_resolver(resolver)
    , m_download(download)
{
}

AnySiteResolver::Result AnySiteResolver::resolve(
    const std::string& address, const Stop& stop, const TransferRequest& item)
{
    Result result;
    // The page's own GET: its head says whether the answer is the media itself.
    std::optional<std::pair<std::string, long>> mediaHead;
    TransferRequest fetch = item;
    // A Referer belongs to media found in a page; this request is for the address itself.
    fetch.referer.clear();
    // True lets the body come, false ends the transfer at the head. An error answer goes on even
    // when its type is media, and fetchPage then turns its status into the failure text.
    fetch.answerCheck = [&](const std::string& block, long status) {
        if (!success(status)
            || !MediaAnswer::of(RawHeaders(block).firstValue("Content-Type"), address).isMedia())
            return true;
        mediaHead.emplace(block, status);
        return false;
    };
    const bool fetched = m_resolver.fetchPage(address, fetch);

    // Looked at before fetched: a GET that was ended at its head has delivered no page, and must
    // not be taken for a failed one.
    if (mediaHead) {
        result.end = Result::End::Media;
        result.direct = true;
        result.mediaUrl = address;
        result.answer = MediaAnswer::of(RawHeaders(mediaHead->first).firstValue("Content-Type"), address);
        // The head of a compressed answer does not give the file's length: asked again by a HEAD.
        // (A body sent compressed has a length that is not the file's.)
        TransferRequest media = item;
        media.url = address;
        media.referer.clear();
        if (rangeanswer::isEncoded(RawHeaders(mediaHead->first)))
            m_download.RequestInformation(media);
        else
            m_download.useInformation(media, mediaHead->first, mediaHead->second);
        return result;
    }
    // A cancelled fetch makes fetchPage return false too; asked in this order, it ends as
    // Cancelled and not as PageFailed.
    if (stop && stop()) {
        result.end = Result::End::Cancelled;
        return result;
    }
    if (!fetched) {
        result.end = Result::End::PageFailed;
        result.failure = m_resolver.failureReason();
        return result;
    }
    std::string page;
    try {
        page = ParseFile(m_resolver.parseFilePath()).read();
    } catch (const std::exception& failure) {
        // The page stays empty and the search goes on with that, so the exception ends here.
        qCWarning(lcResolve) << "The fetched page cannot be read:" << failure.what();
    }
    // Where a redirection led, the page is the one it led to: its addresses are relative to it,
    // and it is what a browser names as the Referer.
    const std::string& fetchedFrom = m_resolver.pageFetcher().effectiveUrl();
    const std::string pageUrl = fetchedFrom.empty() ? address : fetchedFrom;
    Result found = resolveInPage(pageUrl, page, stop, true, item);
    found.pageBytes = page.size();
    return found;
}

AnySiteResolver::Result AnySiteResolver::resolveInPage(const std::string& address, const std::string& page,
    const Stop& stop, bool ask, const TransferRequest& item)
{
    Result result;
    result.pageBytes = page.size();
    result.page = videocandidates::read(page, address);
    // Set before the first return, so that a page without a video still gives its title.
    result.title = result.page.title;
    if (result.page.candidates.empty()) {
        result.end = Result::End::NoVideo;
        result.failure = NoVideoText;
        return result;
    }
    if (!ask) {
        const VideoCandidate& first = result.page.candidates.front();
        result.end = Result::End::Media;
        result.mediaUrl = first.address;
        result.referer = address;
        // With no answer to go by, the address alone decides the kind of media, hence the empty
        // content type.
        result.answer = MediaAnswer::of({}, first.address);
        return result;
    }
    for (const VideoCandidate& candidate : result.page.candidates) {
        // Of 40 candidates the first 16 are asked and the other 24 are left out.
        if (result.asked.size() == MaxAsked)
            break;
        if (stop && stop()) {
            result.end = Result::End::Cancelled;
            return result;
        }
        Asked asked = askCandidate(candidate.address, address, item);
        // Worked out before the next line moves asked away; from then on its answer is read from
        // result.asked.
        const bool taken = success(asked.status) && asked.answer.isMedia();
        result.asked.push_back(std::move(asked));
        if (taken) {
            result.end = Result::End::Media;
            result.mediaUrl = candidate.address;
            result.referer = address;
            result.answer = result.asked.back().answer;
            return result;
        }
    }
    // The loop looks at stop only before a question, so a cancel during the last one would
    // otherwise end as NoVideo.
    if (stop && stop()) {
        result.end = Result::End::Cancelled;
        return result;
    }
    result.end = Result::End::NoVideo;
    // At least one candidate was asked when this is reached, as the list was not empty and each
    // turn adds an entry or leaves; front() relies on that.
    result.failure = std::string(NoVideoText) + ": none of the " + std::to_string(result.asked.size())
        + " addresses asked answered as a video (the first: " + result.asked.front().verdict + ")";
    return result;
}

AnySiteResolver::Asked AnySiteResolver::askCandidate(
    const std::string& address, const std::string& referer, const TransferRequest& item)
{
    Asked asked;
    asked.address = address;
    TransferRequest request = item;
    request.url = address;
    request.referer = referer;
    m_download.RequestInformation(request);
    asked.status = m_download.informationStatus();
    // Some servers and content networks refuse HEAD, or answer it for GET only.
    if (asked.status == 400 || asked.status == 403 || asked.status == 405 || asked.status == 501) {
        // When the GET brings no head either, the status of the refused HEAD stays and becomes the
        // verdict.
        if (const auto head = headByGet(address, request)) {
            asked.byGet = true;
            // Hands the GET's head to m_download, so that the type and length read below are from
            // this answer and not from the refusal.
            m_download.useAnswerHead(request, head->first, head->second);
            asked.status = head->second;
        }
    }
    asked.contentType = m_download.contentType();
    asked.length = m_download.announcedLength();
    asked.answer = MediaAnswer::of(asked.contentType, address);
    // Comes last, since the verdict is put together from the status, type and answer set above.
    asked.verdict = verdictFor(asked);
    return asked;
}

std::optional<std::pair<std::string, long>> AnySiteResolver::headByGet(
    const std::string& address, const TransferRequest& item)
{
    std::optional<std::pair<std::string, long>> head;
    // The item given here is askCandidate's request, so the GET carries the same Referer as the
    // HEAD did.
    TransferRequest request = item;
    request.url = address;
    // Never opened: the check ends the transfer before its file.
    request.localFile = m_resolver.parseFilePath();
    request.answerCheck = [&](const std::string& block, long status) {
        // The head is kept before false ends the transfer; if no answer comes, it stays empty and
        // the caller gets nullopt.
        head.emplace(block, status);
        return false;
    };
    m_download.StartDownload(request);
    return head;
}
