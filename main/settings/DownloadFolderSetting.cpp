/*
 * Turns a written folder text into the folder it names and keeps both: m_written for storing and
 * showing, m_path for use. setWritten resolves the text against the home folder, setGiven takes it
 * unchanged, and make works on m_path.
 */
#include "settings/DownloadFolderSetting.h"

#include "settings/SettingsTable.h"

#include <QDir>

namespace downloadfolder {

QString defaultFolder()
{
    return resolve(settingstable::defaultOf(settingstable::DownloadDir));
}

// A missing value comes back as the resolved default, but one stored empty comes back empty, which
// the caller has to handle.
QString load(const CRegister& reg)
{
    return settingstable::stored(reg, settingstable::DownloadDir, defaultFolder());
}

QString resolve(const QString& written)
{
    QString folder = written.trimmed();
    if (folder.isEmpty())
        return {};
    const QDir home = QDir::home();
    if (folder == QLatin1String("~"))
        return home.path();
    if (folder.startsWith(QLatin1String("~/")))
        return home.filePath(folder.mid(2));
    if (QDir::isRelativePath(folder))
        return home.filePath(folder);
    return folder;
}

} // namespace downloadfolder

DownloadFolderSetting::DownloadFolderSetting(Making making)
    : m_making(making)
    , m_path(downloadfolder::defaultFolder())
{
}

void DownloadFolderSetting::setWritten(const QString& written)
{
    m_written = written;
    m_path = downloadfolder::resolve(written);
    if (m_path.isEmpty())
        m_path = downloadfolder::defaultFolder();
}

void DownloadFolderSetting::setGiven(const QString& path)
{
    m_written = path;
    m_path = path;
}

bool DownloadFolderSetting::make() const
{
    if (m_making == Making::WithParents)
        return QDir().mkpath(m_path);
    // mkdir returns false for a folder that already exists, so exists is asked first; mkpath
    // succeeds on one.
    return QDir(m_path).exists() || QDir().mkdir(m_path);
}
