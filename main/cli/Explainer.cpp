/*
 * Builds, as one string, the account of how an address is read, and keeps in m_found whether a
 * video came out of it. explain chooses the path by GetSiteId: a known service has its extractor
 * run under a trace, whose recorded steps are then put into words one after another, while any
 * other address goes to AnySiteResolver, whose result is laid out as candidates, answers and
 * winner. On both paths a page handed in takes the place of the fetch. found() speaks of the
 * latest call only, so it is read after explain returns.
 */
#include "cli/Explainer.h"

#include "cli/PrintableText.h"
#include "queue/QueueRunner.h"
#include "resolve/AnySiteResolver.h"
#include "resolve/Extractors.h"
#include "resolve/LinkResolver.h"
#include "resolve/ParseFile.h"
#include "resolve/SiteTable.h"
#include "resolve/TextPrimitives.h"
#include "transfer/Download.h"
#include "transfer/text/AsciiCase.h"

#include <array>
#include <exception>
#include <optional>
#include <sstream>
#include <vector>

namespace {

// The names here are for display only: the function that runs comes from extractor::forSite. The
// empty rows at 0 and 7 hold their places so that a SiteId can serve directly as the index;
// dropping one would shift the names of the services after it.
struct ServiceName {
    const char* service;
    const char* rule;
};

// Indexed by SiteId, as the extractor table is.
constexpr std::array<ServiceName, site::Highest + 1> ServiceNames { {
    { "", "" },
    { "Google Video", "GetGoogleVideoLink" },
    { "YouTube", "GetYoutubeLink" },
    { "Bolt", "GetBoltLink" },
    { "MySpace", "GetMyspaceLink" },
    { "AngryAlien", "GetAngryAlienLink" },
    { "ThatVideoSite", "GetThatVideoSiteLink" },
    { "", "" },
    { "iFilm", "GetIfilmLink" },
    { "Break", "GetBreakLink" },
    { "Blip", "GetBlipLink" },
    { "DailyMotion", "GetDailyMotionLink" },
    { "PutFile", "GetPutFileLink" },
    { "ZippyVideos", "GetZippyVideosLink" },
} };

// Page texts go to a terminal: no control character of theirs is obeyed.
std::string shown(std::string_view text)
{
    return printableText(text, '?');
}

// The quotation marks keep an empty text, or one with blanks at its ends, visible in the
// explanation.
std::string quoted(std::string_view text)
{
    return "\"" + shown(text) + "\"";
}

// A start position in the light of the positions found so far: the offset the rule applied
// to the nearest one at or before it (a 0 found counts: a rule may run on with it).
std::string positionShown(text::Pos position, const std::vector<text::Pos>& found)
{
    // With 0 and 100 found so far, position 120 becomes "120 (100 + 20)", and 100 becomes "100
    // (the position found)". After a lone failed search, 15 becomes "15 (0 + 15)", which shows
    // that the rule went on from a text it had not found.
    std::string result = std::to_string(position);
    std::optional<text::Pos> base;
    for (const text::Pos f : found) {
        // The nearest base is the largest one not beyond the position, whatever the order in which
        // the positions were found.
        if (f <= position && (!base || f > *base))
            base = f;
    }
    if (!base)
        return result;
    if (*base == position)
        return result + " (the position found)";
    return result + " (" + std::to_string(*base) + " + " + std::to_string(position - *base) + ")";
}

// Steps must be passed in the order they ran, with the same found each time: a step is described
// by the positions of the steps before it and then adds its own.
std::string stepShown(const text::TraceStep& step, std::vector<text::Pos>& found)
{
    std::ostringstream line;
    // The word "page" stands for the whole page text, which would be far too long to print;
    // another subject is quoted as it is.
    const std::string subject = step.subject == "page" ? "page" : quoted(step.subject);
    const std::string& p = step.primitive;
    if (p == "find" || p == "findLast") {
        line << p << " " << quoted(step.pattern) << " in " << subject;
        // The position is where a find starts but where a findLast stops, hence "from" and "up
        // to". For findLast, -1 means that the search begins at the end of the text.
        if (step.position)
            line << (p == "find" ? " from " : " up to ")
                 << (p == "findLast" && *step.position == -1 ? std::string("the end")
                                                             : positionShown(*step.position, found));
    } else if (p == "cut") {
        line << "cut " << subject << " from " << positionShown(step.position.value_or(0), found);
        if (step.length)
            line << " for " << *step.length;
    } else if (p == "left" || p == "right") {
        line << p << " " << step.position.value_or(0) << " of " << subject;
    } else if (p == "replaceAll") {
        line << "replace " << quoted(step.pattern) << " by " << quoted(step.replacement) << " in " << subject;
    } else if (p == "contains") {
        line << "does " << subject << " contain " << quoted(step.pattern) << "?";
    } else {
        line << p << " " << subject;
    }
    // An error comes first, since a failed step has no outcome to show. Next come the searches,
    // which yield a position, and last the steps that yield a text.
    if (!step.error.empty()) {
        line << ": FAILS: " << step.error;
    } else if (step.found) {
        // Positions count from 1, which leaves 0 free to mean that nothing was found.
        line << ": "
             << (*step.found == 0 ? std::string("not found (0)") : "found at " + std::to_string(*step.found));
        // Added only now, after the start position was worded, so that a search is never explained
        // by its own result.
        found.push_back(*step.found);
    } else {
        line << ": " << (p == "contains" ? step.result : quoted(step.result));
    }
    return line.str();
}

std::string lengthShown(qint64 length)
{
    return length < 0 ? std::string("no length") : std::to_string(length) + " bytes";
}

} // namespace

// Both objects are held by reference and must outlive the explainer.
Explainer::Explainer(LinkResolver& resolver, Download& download)
    : m_resolver(resolver)
    , m_download(download)
{
}

std::string Explainer::explain(const std::string& address, const std::optional<std::string>& page)
{
    // Cleared first because the early returns for a page that cannot be had leave it untouched;
    // otherwise the success of an earlier address would remain.
    m_found = false;
    return GetSiteId(address) == site::Unsupported ? explainAnySite(address, page)
                                                   : explainService(address, page);
}

std::string Explainer::explainService(const std::string& address, const std::optional<std::string>& page)
{
    std::ostringstream out;
    const SiteId id = GetSiteId(address);
    out << "Address: " << shown(address) << "\n";
    for (const site::Entry& entry : site::Table) {
        if (entry.id != id)
            continue;
        // The search runs on the lowered address, so capitals in the address do not matter. find
        // counts from 0 and the text from 1: a match at index 7 is reported at position 8.
        const std::size_t at = lowered(address).find(entry.matchText);
        out << "Service: " << ServiceNames[std::size_t(id)].service << " (SiteId " << id << "), matched by \""
            << entry.matchText << "\" at position " << at + 1 << " of the address\n";
        break;
    }

    std::string text;
    if (page) {
        text = *page;
        out << "Page: read from the file, " << text.size() << " bytes\n";
    } else {
        TransferRequest request;
        request.agent = QueueRunner::agentFor(address, m_userAgent);
        if (!m_resolver.fetchPage(address, request)) {
            out << "Page: " << shown(m_resolver.failureReason()) << "\nResult: no page, no video\n";
            return out.str();
        }
        try {
            // fetchPage leaves the page in the resolver's parse file, so the text is read back
            // from there. A failure to read ends the explanation with a result line instead of
            // leaving this method as an exception.
            text = ParseFile(m_resolver.parseFilePath()).read();
        } catch (const std::exception& failure) {
            out << "Page: cannot be read: " << failure.what() << "\nResult: no page, no video\n";
            return out.str();
        }
        out << "Page: fetched, " << text.size() << " bytes\n";
    }

    out << "Rule: " << ServiceNames[std::size_t(id)].rule << "\n";
    std::string link;
    std::vector<text::TraceStep> steps;
    {
        // The extractor is not handed the trace, so the trace has to exist before the extractor
        // runs. The steps are copied out because the trace ends with this block, before they are
        // worded.
        const text::RuleTrace trace(text);
        // The rule alone: the service was told above.
        if (const Extractor extract = extractor::forSite(id))
            link = extract(text, address);
        steps = trace.steps();
    }
    std::vector<text::Pos> found;
    // Counts from 1 as the printed steps do, with 0 for no failure. Only the first failing step is
    // kept, for the result line.
    int failedAt = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        out << "  " << i + 1 << ". " << stepShown(steps[i], found) << "\n";
        if (!steps[i].error.empty() && failedAt == 0)
            failedAt = int(i + 1);
    }
    if (steps.empty())
        out << "  (no step: the page is empty)\n";
    // An empty link is the extractor's sign for no video, whether or not a step failed; failedAt
    // only selects the wording.
    m_found = !link.empty();
    if (m_found)
        out << "Result: " << shown(link) << "\n";
    else if (failedAt > 0)
        out << "Result: nothing found: the rule failed at step " << failedAt << "\n";
    else
        out << "Result: nothing found: the rule's text is empty\n";
    return out.str();
}

std::string Explainer::explainAnySite(const std::string& address, const std::optional<std::string>& page)
{
    std::ostringstream out;
    out << "Address: " << shown(address) << "\n";
    out << "Service: none of the twelve matches; read as a media file or a page of any site (\"Any Site\")\n";
    if (!m_anySite)
        out << "Any Site is off: a download lists this address as \"Link is not supported\" (turn it on with "
               "--any-site, or \"Find videos on other sites\" in the window's settings)\n";

    AnySiteResolver resolver(m_resolver, m_download);
    AnySiteResolver::Result result;
    if (page) {
        out << "Page: read from the file, " << page->size() << " bytes; nothing is asked over the network\n";
        // A page from a file yields a result without requests, so the list of asked addresses is
        // left out further down and the winner is described as not asked.
        result = resolver.resolveInPage(address, *page, {}, false);
    } else {
        TransferRequest request;
        request.agent = QueueRunner::agentFor(address, m_userAgent);
        result = resolver.resolve(address, {}, request);
        if (result.direct) {
            // The status, type and length come from the download component, not from result, so
            // they have to be read before it makes another request.
            out << "Answer: status " << m_download.informationStatus() << ", "
                << (m_download.contentType().empty() ? std::string("no type")
                                                     : shown(m_download.contentType()))
                << ", " << lengthShown(m_download.announcedLength()) << ": the address is the media itself\n";
        } else if (result.end == AnySiteResolver::Result::End::PageFailed) {
            out << "Page: " << shown(result.failure) << "\nResult: no page, no video\n";
            return out.str();
        } else {
            out << "Page: fetched, " << result.pageBytes << " bytes\n";
        }
    }

    // When the address is itself the media there is no page, and therefore no title or candidates
    // to list.
    if (!result.direct) {
        if (!result.page.title.empty())
            out << "Title: " << shown(result.page.title) << "\n";
        out << "Candidates (" << result.page.candidates.size() << "):\n";
        for (std::size_t i = 0; i < result.page.candidates.size(); ++i) {
            const VideoCandidate& c = result.page.candidates[i];
            out << "  " << i + 1 << ". " << c.where << ", line " << c.line << ": " << shown(c.address)
                << "\n";
        }
        if (result.page.passedOver > 0)
            out << "  (" << result.page.passedOver << " more passed over: not http or https, or beyond "
                << videocandidates::MaxCandidates << ")\n";
        if (!page) {
            out << "Asked:\n";
            // A status of 0 means that no answer came, so the type and length are shown only for
            // another status.
            for (std::size_t i = 0; i < result.asked.size(); ++i) {
                const AnySiteResolver::Asked& a = result.asked[i];
                out << "  " << i + 1 << ". " << shown(a.address) << ": "
                    << (a.status == 0 ? std::string("no answer")
                                      : "status " + std::to_string(a.status)
                                   + (a.byGet ? " (GET; HEAD refused)" : "") + ", "
                                   + (a.contentType.empty() ? std::string("no type") : shown(a.contentType))
                                   + ", " + lengthShown(a.length))
                    << " -> " << a.verdict << "\n";
            }
        }
    }

    // Only the Media case sets m_found; the other ends leave it false, as explain set it.
    switch (result.end) {
    case AnySiteResolver::Result::End::Media:
        m_found = true;
        if (result.direct)
            out << "Won: the address itself, whose answer is media\n";
        else if (page)
            out << "Won: candidate 1, the first in order (not asked: the page was read from a file)\n";
        else
            out << "Won: candidate " << result.asked.size() << ", the first whose answer is media\n";
        if (result.answer.isStream())
            out << "Result: " << shown(result.mediaUrl)
                << "\nA stream of many pieces (HLS or DASH): its pieces are downloaded and joined into one "
                   "file\n";
        else
            out << "Result: " << shown(result.mediaUrl) << "\n";
        break;
    case AnySiteResolver::Result::End::NoVideo:
        out << "Result: " << shown(result.failure) << "\n";
        break;
    case AnySiteResolver::Result::End::PageFailed:
    case AnySiteResolver::Result::End::Cancelled:
        // An end without a reason of its own is reported as "stopped", so that the result line is
        // never blank.
        out << "Result: " << shown(result.failure.empty() ? std::string("stopped") : result.failure) << "\n";
        break;
    }
    return out.str();
}
