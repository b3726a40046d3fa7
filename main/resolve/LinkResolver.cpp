#include "resolve/LinkResolver.h"

#include "resolve/Extractors.h"
#include "resolve/ParseFile.h"
#include "resolve/SiteTable.h"
#include "transfer/Download.h"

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

LinkResolver::LinkResolver(Download& download, std::string parseFilePath, QObject* parent)
    : QObject(parent)
    , m_download(download)
    , m_parseFilePath(std::move(parseFilePath))
{
    // The one record of how the component's last transfer ended, page fetch or video alike.
    connect(&m_download, &Download::DownloadComplete, this, [this] { m_sPageResult = Completed; });
    connect(&m_download, &Download::DownloadError, this,
        [this](const std::string& sErrorDescription) { m_sPageResult = sErrorDescription; });
    connect(&m_download, &Download::DownloadCancelled, this, [this] { m_cancelled = true; });
}

std::string LinkResolver::GetDownloadLink(std::string& sLink)
{
    m_failureReason.clear();
    if (GetSiteId(sLink) == site::Unsupported)
        return "-1";
    if (!fetchPage(sLink))
        return "-2";

    // Handlers run during the fetch may have changed the address; take it as it is now.
    return linkFromParseFile(sLink);
}

bool LinkResolver::fetchPage(const std::string& address)
{
    m_failureReason.clear();
    // A handler run inside the fetch must not delete the page being written, repoint the
    // component or end the running fetch's flag: one page fetch at a time.
    if (m_bFetchingPage) {
        m_failureReason = "The page could not be fetched: another page is being fetched";
        return false;
    }
    m_sPageResult.clear();
    m_download.setUrl(address);
    const ParseFile parseFile(m_parseFilePath);
    parseFile.remove();
    m_download.setLocalFile(m_parseFilePath);

    {
        m_bFetchingPage = true;
        m_cancelled = false;
        m_download.setSizeLimit(MaxPageBytes, "The page is larger than 32 MiB");
        // Pages are often sent compressed; a video never is asked to be.
        m_download.setAcceptCompressed(true);
        const auto fetched = qScopeGuard([this] {
            m_download.setSizeLimit(0);
            m_download.setAcceptCompressed(false);
            m_bFetchingPage = false;
        });
        m_download.StartDownload();
    }
    // A cancelled fetch raises no outcome event and leaves the result empty.
    if (m_cancelled && m_sPageResult != Completed) {
        m_failureReason = "The page fetch was cancelled";
        return false;
    }
    if (m_sPageResult != Completed) {
        m_failureReason = "The page could not be fetched: " + m_sPageResult;
        if (const std::string& detail = m_download.failureDetail();
            !detail.empty() && detail != m_sPageResult)
            m_failureReason += " (" + detail + ")";
        return false;
    }
    // An error page is not the video's page, whatever it holds.
    if (const long code = m_download.statusCode(); code < 200 || code > 299) {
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
