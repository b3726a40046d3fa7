#include "tests/install/InstalledTree.h"

#include "tests/install/ProcessRun.h"

#include <QFile>
#include <sys/stat.h>

InstalledTree::InstalledTree()
    : m_prefix(m_dir.filePath(QStringLiteral("prefix")))
{
    const ProcessResult install = runProcess(QStringLiteral(TARVIK_CMAKE_COMMAND),
        { QStringLiteral("--install"), QStringLiteral(TARVIK_BUILD_DIR), QStringLiteral("--prefix"),
            m_prefix });
    // Every user reaches an installed system's files, not only the one who installed them.
    m_ok = m_dir.isValid() && install.exitCode == 0
        && ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755) == 0;
    m_log = install.out + install.err;
}

QString InstalledTree::path(const QString& relative) const
{
    return m_prefix + QLatin1Char('/') + relative;
}
