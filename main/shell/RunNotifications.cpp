#include "shell/RunNotifications.h"

#include "queue/DownloadList.h"
#include "queue/ItemTexts.h"
#include "queue/QueueRunner.h"
#include "shell/DesktopNotifier.h"
#include "shell/FileManager.h"
#include "shell/ShutdownSequence.h"
#include "shell/WindowScreen.h"

#include <QWidget>

RunNotifications::RunNotifications(Parts parts)
    : m_parts(std::move(parts))
{
    connect(&m_parts.runner, &QueueRunner::runEnded, this, &RunNotifications::onRunEnded);
    connect(&m_parts.runner, &QueueRunner::itemFailed, this, &RunNotifications::onItemFailed);
}

bool RunNotifications::outOfSight() const
{
    return !m_parts.window.isVisible() || m_parts.window.isMinimized();
}

void RunNotifications::onRunEnded()
{
    if (m_parts.shutdown.ended() || !outOfSight())
        return;
    // The run's summary, as the status line and the tray's tip show it.
    const QString folder = QString::fromStdString(m_parts.runner.DownloadFolder());
    m_parts.notifier.notify(QStringLiteral("Tarvik"),
        QString::fromStdString(WindowScreen::summaryText(m_parts.runner.runSummary())),
        { { QStringLiteral("default"), tr("Show Tarvik"), [this] { m_parts.bringBack(); } },
            { QStringLiteral("open-folder"), tr("Open folder"),
                [this, folder] { m_parts.fileManager.showFolder(folder); } } });
}

void RunNotifications::onItemFailed(int position)
{
    // Taken whether or not it is told, so that it never goes with another item's failure.
    const std::string reason = m_parts.screen.takeFailureReason();
    if (m_parts.shutdown.ended() || !outOfSight() || position < 0 || position >= m_parts.list.count())
        return;
    const DownloadItem& item = m_parts.list.at(position);
    // A name that the list put in place of the file's says nothing: the address says which.
    const bool named = !itemtexts::namesNoFile(item.FileName);
    QString text = QString::fromStdString(named ? item.FileName : item.Video_URL);
    if (!reason.empty())
        text += u'\n' + QString::fromStdString(reason);
    m_parts.notifier.notify(tr("Download failed"), text,
        { { QStringLiteral("default"), tr("Show Tarvik"), [this] { m_parts.bringBack(); } } });
}
