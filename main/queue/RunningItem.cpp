#include "queue/RunningItem.h"

#include "queue/DownloadItem.h"
#include "queue/ItemTexts.h"
#include "queue/ProgressTexts.h"

void RunningItem::begin(int position)
{
    current.follow(position);
    agent.clear();
    headers.reset();
    referer.clear();
    stream.reset();
    prepared.reset();
    describedByHead.reset();
    transferring = false;
    progressFailureLogged = false;
}

TransferRequest RunningItem::request(const std::string& url) const
{
    TransferRequest asked;
    asked.url = url;
    asked.agent = agent;
    asked.headers = headers;
    return asked;
}

std::optional<RunningItem::Video> RunningItem::takeVideoFacts(
    const FileNameInfo& info, const FileInformation& facts, const std::string& link)
{
    const DownloadItem* item = current.item();
    if (!item)
        return std::nullopt;
    // A name that the user typed meanwhile stays.
    if (itemtexts::namesNoFile(item->FileName))
        current.setFileName(info.FileName);
    current.setFileSize(info.SizeText);
    // The server said it has no such file: asking for it again would only fetch its error page.
    if (facts.status == 404 || facts.status == 410)
        return Video::NotThere;
    // A service's rule may well find a playlist: that is no video file either.
    if (const MediaAnswer answer = MediaAnswer::of(facts.contentType, link); answer.isStream()) {
        stream = answer;
        return Video::Stream;
    }
    return Video::File;
}

void RunningItem::showPreparing(qint64 lProgress)
{
    const DownloadItem* item = current.item();
    if (!item)
        return;
    if (std::string status = progresstexts::preparing(lProgress); status != item->statusText())
        current.setStatus(status);
}

void RunningItem::showTransferred(qint64 lProgress)
{
    const DownloadItem* item = current.item();
    if (!item)
        return;
    std::string status = item->FileSize == itemtexts::SizeNotGiven ? progresstexts::bytesSoFar(lProgress)
                                                                   : progresstexts::transferred(lProgress);
    if (status != item->statusText())
        current.setStatus(status);
}
