#pragma once

// Turns a video page address into the address of its video file: classifies
// the address, fetches the page into the ParseFile through the one Download
// component and runs the service's extractor on it.

#include <QObject>
#include <string>

class Download;

class LinkResolver : public QObject {
    Q_OBJECT
public:
    // parseFilePath: where the fetched page is kept (ParseFile::defaultPath() in the program).
    LinkResolver(Download& download, std::string parseFilePath, QObject* parent = nullptr);

    // "-1" unsupported, "-2" the page fetch did not complete or was answered with a status
    // outside 2xx (or another one is still running, or the page passed 32 MiB),
    // "0" nothing found, else the video file's address. Errors deleting or writing the ParseFile
    // propagate.
    std::string GetDownloadLink(std::string& sLink);

    // GetDownloadLink for a page that was fetched beforehand (beside another transfer): the
    // page is written to the ParseFile now, then read as GetDownloadLink reads it. status is
    // the answer's status.
    std::string GetDownloadLinkFromPage(std::string& sLink, const std::string& page, long status);
    // Fetches the page at address into the ParseFile as GetDownloadLink fetches a service's
    // page (size limit, compressed answers, retries, bFetchingPage and sPageResult alike),
    // for any address. False when it did not arrive whole with a status in 2xx, with the
    // reason in failureReason().
    bool fetchPage(const std::string& address);
    const std::string& parseFilePath() const { return m_parseFilePath; }
    // The video file's address that the service's extractor finds in page; "" when none.
    static std::string linkInPage(const std::string& sLink, const std::string& page);

    // Outcome of the last transfer of the component, whoever started it:
    // "1" after DownloadComplete, the error text after DownloadError. GetDownloadLink
    // empties it before its fetch; a cancelled transfer leaves it as it was.
    const std::string& sPageResult() const { return m_sPageResult; }
    // True while GetDownloadLink waits for its page fetch.
    bool bFetchingPage() const { return m_bFetchingPage; }
    // Why the last GetDownloadLink gave "-2", for the user: "The page could not be fetched: "
    // and what happened, or that the fetch was cancelled. Empty after any other result.
    const std::string& failureReason() const { return m_failureReason; }

private:
    // The ParseFile just written, read for the link; "0" when none is found.
    std::string linkFromParseFile(const std::string& sLink);

    Download& m_download;
    std::string m_parseFilePath;
    std::string m_sPageResult;
    bool m_bFetchingPage = false;
    bool m_cancelled = false;
    std::string m_failureReason;
};
