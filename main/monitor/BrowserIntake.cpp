#include "monitor/BrowserIntake.h"

#include "platform/MailboxSender.h"
#include "queue/DownloadList.h"
#include "queue/ItemTexts.h"
#include "queue/ListCommands.h"
#include "queue/QueueRunner.h"
#include "resolve/MediaAnswer.h"
#include "resolve/SiteTable.h"

#include <QUrl>
#include <chrono>

namespace {

RequestHeaders headersOf(const platform::BrowserItem& item)
{
    RequestHeaders headers;
    headers.userAgent = item.userAgent.toStdString();
    headers.referer = item.referer.toStdString();
    for (const platform::BrowserCookie& cookie : item.cookies) {
        headers.cookies.push_back({ QUrl(cookie.url).host().toLower().toStdString(),
            cookie.name.toStdString(), cookie.value.toStdString(), cookie.secure });
    }
    return headers;
}

} // namespace

BrowserIntake::BrowserIntake(ListCommands& commands, DownloadList& list, QueueRunner& runner, Reply reply,
    std::function<bool()> anySite, QObject* parent)
    : QObject(parent)
    , m_commands(commands)
    , m_list(list)
    , m_runner(runner)
    , m_reply(std::move(reply))
    , m_anySite(std::move(anySite))
{
    if (!m_reply) {
        m_reply = [](qint32 handle, const QString& answer) {
            platform::sendToMailbox(
                platform::MailboxAddress::fromHandle(handle), answer, std::chrono::seconds(2));
        };
    }
}

std::string BrowserIntake::addressOf(const platform::BrowserItem& item, bool anySite)
{
    std::string media = item.media.toStdString();
    if (!media.empty()
        && (GetSiteId(media) != site::Unsupported
            || (anySite && !MediaAnswer::mediaExtensionOf(media).empty())))
        return media;
    return item.page.toStdString();
}

QString BrowserIntake::take(const platform::BrowserItem& item)
{
    // The window checks what its mailbox brings as the host did.
    if (!platform::browseritem::isWebAddress(item.page)
        || (!item.media.isEmpty() && !platform::browseritem::isWebAddress(item.media)))
        return QStringLiteral("The address is not an http or https address");
    const bool anySite = m_anySite && m_anySite();
    const std::string address = addressOf(item, anySite);
    // With "Any Site" on, every page is one to look for a video in.
    if (!anySite && GetSiteId(address) == site::Unsupported)
        return QLatin1String(NotKnown);

    const RequestHeaders headers = headersOf(item);
    if (!headers.empty())
        m_runner.requestHeaders().set(address, headers);
    QString answer;
    if (m_list.contains(address)) {
        // Sent again, as the failure of an item that needed the browser's cookies asks: it
        // goes again, with them.
        answer = QLatin1String(AlreadyListed);
    } else if (m_commands.AddUrlsToList({ address }).added == 1) {
        answer = QLatin1String(Added);
    } else {
        return QStringLiteral("The list is full: it holds at most %1 items").arg(DownloadList::MaxItems);
    }
    std::vector<int> failed;
    for (int position = 0; position < m_list.count(); ++position) {
        if (m_list.at(position).Video_URL != address)
            continue;
        m_list.setFromBrowser(position);
        if (m_list.at(position).state.phase == ItemPhase::Failed)
            failed.push_back(position);
    }
    // A failed item goes again as a retried one does: with its own name looked for anew, and
    // taken by a run going on.
    if (m_commands.RetryItems(failed) == 0 && !m_runner.Downloading())
        m_runner.tmrDownload().start();
    return answer;
}

void BrowserIntake::onItem(const platform::BrowserItem& item)
{
    answer(item, take(item));
}

void BrowserIntake::answer(const platform::BrowserItem& item, const QString& text)
{
    if (item.replyHandle != 0)
        m_reply(item.replyHandle, text);
}
