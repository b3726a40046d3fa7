#include "settings/DownloadFolderSetting.h"

#include "settings/SettingsTable.h"

#include <QDir>

namespace downloadfolder {

QString defaultFolder()
{
    return resolve(settingstable::defaultOf(settingstable::DownloadDir));
}

QString load(const CRegister& reg)
{
    return settingstable::stored(reg, settingstable::DownloadDir, defaultFolder());
}

QString resolve(const QString& written)
{
    const QString folder = written.trimmed();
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
