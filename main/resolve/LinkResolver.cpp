#include "resolve/LinkResolver.h"

#include "resolve/Extractors.h"
#include "resolve/ParseFile.h"
#include "resolve/SiteTable.h"

#include <QLoggingCategory>
#include <QScopeGuard>
#include <exception>
#include <utility>

Q_LOGGING_CATEGORY(lcResolve, "tarvik.resolve")

namespace {
// What the outcome reads once a transfer has completed.
const std::string Completed = "1";
// Real pages are well under 2 MiB; the whole page is read into memory.
constexpr qint64 MaxPageBytes = 32 * 1024 * 1024;
} // namespace

LinkResolver::LinkResolver(std::shared_ptr<TransferSetup> setup, std::string parseFilePath, QObject* parent)
    : QObject(parent)
    , m_fetcher(std::move(setup))
    , m_parseFilePath(std::move(parseFilePath))
{
    connect(&m_fetcher, &Download::DownloadComplete, this, [this] { m_sPageResult = Completed; });
    connect(&m_fetcher, &Download::DownloadError, this,
        [this](const std::string& sErrorDescription) { m_sPageResult = sErrorDescription; });
    connect(&m_fetcher, &Download::DownloadCancelled, this, [this] { m_cancelled = true; });
}

std::string LinkResolver::GetDownloadLink(std::string& sLink, const TransferRequest& item)
{
    m_failureReason.clear();
    if (GetSiteId(sLink) == site::Unsupported)
        return "-1";
    if (!fetchPage(sLink, item))
        return "-2";

    // Handlers run during the fetch may have changed the address; take it as it is now.
    return linkFromParseFile(sLink);
}

bool LinkResolver::fetchPage(const std::string& address, const TransferRequest& item)
{
    m_failureReason.clear();
    // A handler run inside the fetch must not delete the page being written, repoint the
    // component or end the running fetch's flag: one page fetch at a time.
    if (m_bFetchingPage) {
        m_failureReason = "The page could not be fetched: another page is being fetched";
        return false;
    }
    m_sPageResult.clear();
    const ParseFile parseFile(m_parseFilePath);
    parseFile.remove();

    TransferRequest request = item;
    request.url = address;
    request.localFile = m_parseFilePath;
    // Pages fetched side by side may each find the one before in its place.
    request.programsOwnFile = true;
    request.sizeLimit = MaxPageBytes;
    request.sizeLimitText = "The page is larger than 32 MiB";
    // Pages are often sent compressed; a video never is asked to be.
    request.acceptCompressed = true;
    {
        m_bFetchingPage = true;
        m_cancelled = false;
        const auto fetched = qScopeGuard([this] { m_bFetchingPage = false; });
        m_fetcher.StartDownload(request);
    }
    // A cancelled fetch raises no outcome event and leaves the result empty.
    if (m_cancelled && m_sPageResult != Completed) {
        m_failureReason = "The page fetch was cancelled";
        return false;
    }
    if (m_sPageResult != Completed) {
        m_failureReason = "The page could not be fetched: " + m_sPageResult;
        if (const std::string& detail = m_fetcher.failureDetail(); !detail.empty() && detail != m_sPageResult)
            m_failureReason += " (" + detail + ")";
        return false;
    }
    // An error page is not the video's page, whatever it holds.
    if (const long code = m_fetcher.statusCode(); code < 200 || code > 299) {
        m_failureReason
            = "The page could not be fetched: the server answered with status " + std::to_string(code);
        return false;
    }
    return true;
}

std::string LinkResolver::linkFromParseFile(const std::string& sLink)
{
    std::string link;
    try {
        link = linkInPage(sLink, ParseFile(m_parseFilePath).read());
    } catch (const std::exception& failure) {
        // A ParseFile that cannot be read holds no link.
        qCWarning(lcResolve) << "The fetched page cannot be read:" << failure.what();
    }
    return link.empty() ? "0" : link;
}

std::string LinkResolver::linkInPage(const std::string& sLink, const std::string& page)
{
    if (const Extractor extract = extractor::forSite(GetSiteId(sLink)))
        return extract(page, sLink);
    return {};
}

std::string LinkResolver::GetDownloadLinkFromPage(std::string& sLink, const std::string& page, long status)
{
    m_failureReason.clear();
    if (GetSiteId(sLink) == site::Unsupported)
        return "-1";
    // Kept as the page fetched last, and read from memory: the file is not read back.
    ParseFile(m_parseFilePath).write(page);
    m_sPageResult = Completed;
    if (status < 200 || status > 299) {
        m_failureReason
            = "The page could not be fetched: the server answered with status " + std::to_string(status);
        return "-2";
    }
    const std::string link = linkInPage(sLink, page);
    return link.empty() ? "0" : link;
}
