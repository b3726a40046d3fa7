/*
 * Carries out the actions on a single list item by checking its position and state, then handing
 * the work to the runner, the list commands, the file manager or the opener callback. The can and
 * has queries check the position before they touch the list, and open and copyVideoAddress repeat
 * them, so a stale position does nothing there. Paths for opening come from fileOf, which puts its
 * reason on the screen when it returns an empty one.
 */
#include "shell/ItemActions.h"

#include "queue/DownloadList.h"
#include "queue/FileNameRule.h"
#include "queue/ListCommands.h"
#include "queue/QueueRunner.h"
#include "queue/QueueScreen.h"
#include "shell/FileManager.h"
#include "shell/ShellLog.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>

namespace {
// Guards every query's access to the list; in an empty list no position passes.
bool inList(const DownloadList& list, int position)
{
    return position >= 0 && position < list.count();
}
} // namespace

ItemActions::ItemActions(const DownloadList& list, QueueRunner& runner, ListCommands& commands,
    QueueScreen& screen, FileManager& fileManager, Opener openUrl)
    : m_list(list)
    , m_runner(runner)
    , m_commands(commands)
    , m_screen(screen)
    , m_fileManager(fileManager)
    , m_openUrl(std::move(openUrl))
{
}

bool ItemActions::canOpen(int position) const
{
    return inList(m_list, position) && m_list.at(position).state.opensFile();
}

bool ItemActions::hasVideoAddress(int position) const
{
    return inList(m_list, position) && !m_runner.videoAddress(m_list.at(position).Video_URL).empty();
}

bool ItemActions::canRetry(int position) const
{
    return inList(m_list, position) && m_list.at(position).state.isRetryable();
}

// The position must already be in the list, as canOpen ensures for open. The name is checked
// before a path is built from it, and the file on disk after that.
QString ItemActions::fileOf(int position) const
{
    const std::string& name = m_list.at(position).FileName;
    // A name read back from the kept list, or typed, names a file of the folder or nothing.
    if (!filenamerule::namesAFileInItsFolder(name)) {
        m_screen.showNotice("\"" + name + "\" names no file in the download folder");
        return {};
    }
    QString path = QString::fromStdString(m_runner.localPath(name));
    const QFileInfo file(path);
    // exists() follows links, so a link whose target is gone counts as not existing. Testing
    // isSymLink as well sends it on to the refusal below instead of reporting it as missing.
    if (!file.exists() && !file.isSymLink()) {
        m_screen.showNotice("\"" + name + "\" is no longer in the download folder");
        return {};
    }
    // What this program downloads is a plain file that nothing runs: a link put in its place,
    // or a file made runnable since, is not handed to the desktop to start.
    if (file.isSymLink() || !file.isFile() || file.isExecutable()) {
        qCWarning(lcShell) << "Not opening" << path << "- it is no plain file of data";
        m_screen.showNotice("\"" + name + "\" is not opened: it is no longer the file that was downloaded");
        return {};
    }
    return path;
}

void ItemActions::open(int position)
{
    if (!canOpen(position))
        return;
    const QString path = fileOf(position);
    if (path.isEmpty())
        return;
    // The path has passed its checks, so a false result here means that the opener itself failed,
    // and that gets a notice of its own.
    if (!m_openUrl(QUrl::fromLocalFile(path)))
        m_screen.showNotice("No program opened \"" + m_list.at(position).FileName + "\"");
}

void ItemActions::showInFolder(int position)
{
    if (!inList(m_list, position))
        return;
    const std::string& name = m_list.at(position).FileName;
    const QString path = QString::fromStdString(m_runner.localPath(name));
    const QFileInfo file(path);
    // Unlike fileOf, this lets an executable file through, since it is only selected and not
    // started. A failed check falls back to the folder without a notice.
    if (canOpen(position) && filenamerule::namesAFileInItsFolder(name) && file.isFile() && !file.isSymLink())
        m_fileManager.showItem(path);
    else
        m_fileManager.showFolder(QString::fromStdString(m_runner.DownloadFolder()));
}

void ItemActions::copyVideoAddress(int position)
{
    if (!hasVideoAddress(position))
        return;
    QGuiApplication::clipboard()->setText(
        QString::fromStdString(m_runner.videoAddress(m_list.at(position).Video_URL)));
}

void ItemActions::retry(const std::vector<int>& positions)
{
    // The positions are passed on whole; canRetry is not asked about them here.
    m_commands.RetryItems(positions);
}
