#pragma once

// Turns a video page address into the address of its video file: classifies
// the address, fetches the page into the ParseFile through a Download
// component of its own, its page fetcher, and runs the service's extractor on it.

#include "transfer/Download.h"

#include <QObject>
#include <memory>
#include <string>

class LinkResolver : public QObject {
    Q_OBJECT
public:
    // parseFilePath: where the fetched page is kept (ParseFile::defaultPath() in the program);
    // setup: what the page fetches share with the program's other transfers.
    LinkResolver(std::shared_ptr<TransferSetup> setup, std::string parseFilePath, QObject* parent = nullptr);

    // item: what the item's requests carry (agent, Referer, browser headers), for the page fetch.
    // "-1" unsupported, "-2" the page fetch did not complete or was answered with a status
    // outside 2xx (or another one is still running, or the page passed 32 MiB),
    // "0" nothing found, else the video file's address. Errors deleting or writing the ParseFile
    // propagate.
    std::string GetDownloadLink(std::string& sLink, const TransferRequest& item = {});

    // GetDownloadLink for a page that was fetched beforehand (beside another transfer): the
    // page is written to the ParseFile now, then read as GetDownloadLink reads it. status is
    // the answer's status.
    std::string GetDownloadLinkFromPage(std::string& sLink, const std::string& page, long status);
    // Fetches the page at address into the ParseFile as GetDownloadLink fetches a service's
    // page (size limit, compressed answers, retries, bFetchingPage and sPageResult alike),
    // for any address, carrying what item carries and checked by its answer check. False when
    // it did not arrive whole with a status in 2xx, with the reason in failureReason().
    bool fetchPage(const std::string& address, const TransferRequest& item = {});
    // The component that fetches the pages; its events tell how a fetch goes, and it can be
    // cancelled.
    Download& pageFetcher() { return m_fetcher; }
    const Download& pageFetcher() const { return m_fetcher; }
    const std::string& parseFilePath() const { return m_parseFilePath; }
    // The video file's address that the service's extractor finds in page; "" when none.
    static std::string linkInPage(const std::string& sLink, const std::string& page);

    // Outcome of the last page fetch: "1" after DownloadComplete, the error text after
    // DownloadError. GetDownloadLink empties it before its fetch; a cancelled fetch leaves
    // it as it was.
    const std::string& sPageResult() const { return m_sPageResult; }
    // True while GetDownloadLink waits for its page fetch.
    bool bFetchingPage() const { return m_bFetchingPage; }
    // Why the last GetDownloadLink gave "-2", for the user: "The page could not be fetched: "
    // and what happened, or that the fetch was cancelled. Empty after any other result.
    const std::string& failureReason() const { return m_failureReason; }

private:
    // The ParseFile just written, read for the link; "0" when none is found.
    std::string linkFromParseFile(const std::string& sLink);

    Download m_fetcher;
    std::string m_parseFilePath;
    std::string m_sPageResult;
    bool m_bFetchingPage = false;
    bool m_cancelled = false;
    std::string m_failureReason;
};
