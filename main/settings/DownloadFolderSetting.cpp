/*
 * Supplies the download folder in two steps: load returns the setting as text, and resolve turns
 * such text into a folder path.
 */
#include "settings/DownloadFolderSetting.h"

#include "settings/CRegister.h"
#include "settings/SettingsNames.h"

#include <QDir>

namespace downloadfolder {

QString defaultFolder()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\Downloaded Videos");
#else
    return QDir::homePath() + QStringLiteral("/Downloaded Videos");
#endif
}

QString load(const CRegister& reg)
{
    return reg.REGGetSetting(CRegister::RootKey::CurrentUser, QLatin1String(settingsnames::Section),
        QLatin1String(settingsnames::DownloadDir), defaultFolder());
}

QString resolve(const QString& written)
{
    // Trimming comes first so the tests below see the real first character: " ~/Clips " becomes
    // "Clips" in the home folder. "~name" is no home shorthand and counts as a relative folder.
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
