#pragma once

// The folder into which videos are saved, as the settings hold it, and its one owner in a
// running program: the text as written, which is what is stored and shown, the folder that
// the text names, and the making of that folder. Whoever needs the folder asks its owner.

#include <QString>

class CRegister;

namespace downloadfolder {
// "Downloaded Videos" in the home folder; "C:\Downloaded Videos" where there are drive letters.
QString defaultFolder();
// The "Download Dir" setting as written, or the default folder when it is missing.
QString load(const CRegister& reg);
// The folder that a written setting names: white space and line ends around it are not part
// of it, a leading "~/" is the home folder, and a relative folder lies in the home folder
// (not in whatever folder the program was started from). Empty when nothing is written.
QString resolve(const QString& written);
} // namespace downloadfolder

class DownloadFolderSetting {
public:
    // How a missing folder is made: the window makes the last level alone (a missing parent
    // is a failure), the terminal makes its parents too, as other downloaders do.
    enum class Making { OneLevel, WithParents };

    explicit DownloadFolderSetting(Making making = Making::OneLevel);

    // A folder as the settings or the user's chooser have it (see downloadfolder::resolve);
    // the default folder when nothing is written.
    void setWritten(const QString& written);
    // A folder given on a command line, taken as it stands (a relative one lies in the
    // working folder).
    void setGiven(const QString& path);
    // The text as written or given.
    const QString& written() const { return m_written; }
    // The folder that the videos go into.
    const QString& path() const { return m_path; }
    // Makes the folder when it is missing; true when it is there afterwards.
    bool make() const;

private:
    Making m_making;
    QString m_written;
    QString m_path;
};
