#pragma once

// The folder into which videos are saved, as the settings hold it.

#include <QString>

class CRegister;

namespace downloadfolder {
// "Downloaded Videos" in the home folder; "C:\Downloaded Videos" where there are drive letters.
QString defaultFolder();
// The "Download Dir" setting, or the default folder when it is missing.
QString load(const CRegister& reg);
} // namespace downloadfolder
