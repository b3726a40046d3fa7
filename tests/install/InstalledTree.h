#pragma once

// The build installed into a temporary prefix by `cmake --install`, as a user's
// system would hold it.

#include <QString>
#include <QTemporaryDir>
#include <string>

class InstalledTree {
public:
    // The folder, under the prefix, that holds the programs side by side.
    static constexpr const char* ProgramDir = "lib/tarvik";

    InstalledTree();

    // False when the install failed; log() says why.
    bool ok() const { return m_ok; }
    const std::string& log() const { return m_log; }

    QString prefix() const { return m_prefix; }
    // A path under the prefix.
    QString path(const QString& relative) const;
    QString programDir() const { return path(QString::fromLatin1(ProgramDir)); }

private:
    QTemporaryDir m_dir;
    QString m_prefix;
    bool m_ok = false;
    std::string m_log;
};
