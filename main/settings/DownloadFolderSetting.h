#pragma once

// The folder into which videos are saved, as the settings hold it.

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
