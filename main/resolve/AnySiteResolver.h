#pragma once

// Finds the video of an address that no known service matches: the address
// itself when its answer is media, else the first candidate of its page (see
// VideoCandidates) whose answer is media. The page is fetched as a service's
// page is; the direct answer is told from a page by the head of that same GET,
// whose body is then not read, so that a direct address costs its GET's head,
// and a page one request more than a service's page: the candidate's HEAD.
//
// When a video is found, the Download component holds the facts of its answer
// (size, name, type), as after RequestInformation for its address, so that the
// owner does not need to ask again.

#include "resolve/MediaAnswer.h"
#include "resolve/VideoCandidates.h"
#include "transfer/TransferRequest.h"

#include <QtGlobal>
#include <functional>
#include <string>
#include <vector>

class Download;
class LinkResolver;

class AnySiteResolver {
public:
    // What a candidate's answer said.
    struct Asked {
        std::string address;
        long status = 0;
        std::string contentType;
        qint64 length = -1;
        // The server refused the HEAD; the head of a GET was read instead.
        bool byGet = false;
        MediaAnswer answer;
        // Why it was or was not taken, in a few words.
        std::string verdict;
    };

    struct Result {
        enum class End { Media, NoVideo, PageFailed, Cancelled };
        End end = End::NoVideo;
        // The address's own answer is the media.
        bool direct = false;
        std::string mediaUrl;
        // The page the media was found in, which its requests name as their Referer; "" when direct.
        std::string referer;
        // The page's og:title or <title>.
        std::string title;
        MediaAnswer answer;
        // For the ends other than Media: why, for the user.
        std::string failure;
        // The page's length, when one was read.
        std::size_t pageBytes = 0;
        // What the page offered and what each candidate asked answered, in order.
        PageVideos page;
        std::vector<Asked> asked;
    };

    // Says true when the owner wants the work stopped (a confirmed cancel).
    using Stop = std::function<bool()>;

    // The most candidates of one page that are asked: a page of a thousand links is not a
    // thousand requests to its server.
    static constexpr std::size_t MaxAsked = 16;
    static constexpr char NoVideoText[] = "No video found in this page";

    // The page is fetched by resolver; the candidates are asked by download, which holds the
    // facts of the media found.
    AnySiteResolver(LinkResolver& resolver, Download& download);

    // item: what the item's requests carry (agent, browser headers).
    Result resolve(const std::string& address, const Stop& stop, const TransferRequest& item = {});
    // The candidates of page, a page read beforehand from address; they are asked only when
    // ask is true, else the first one is taken as it is, and nothing goes over the network.
    Result resolveInPage(const std::string& address, const std::string& page, const Stop& stop, bool ask,
        const TransferRequest& item = {});

private:
    Asked askCandidate(const std::string& address, const std::string& referer, const TransferRequest& item);
    // The head of a GET for address whose body is not read: its header block and status,
    // nullopt when no answer came.
    std::optional<std::pair<std::string, long>> headByGet(
        const std::string& address, const TransferRequest& item);

    LinkResolver& m_resolver;
    Download& m_download;
};
