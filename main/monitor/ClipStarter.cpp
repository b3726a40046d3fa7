#include "monitor/ClipStarter.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QProcess>

Q_LOGGING_CATEGORY(lcMonitor, "tarvik.monitor")

ClipStarter::ClipStarter(QString folder)
    : m_folder(std::move(folder))
{
}

QString ClipStarter::programPath() const
{
    const QString folder = m_folder.isEmpty() ? QCoreApplication::applicationDirPath() : m_folder;
    return QDir(folder).filePath(QStringLiteral("Clip"));
}

void ClipStarter::start(const QString& argument)
{
    // As the shell would: no working folder of its own, the result only noted.
    if (!QProcess::startDetached(programPath(), { argument }) && !m_toldMissing) {
        // Said once: monitoring simply brings no addresses, as the user will see.
        m_toldMissing = true;
        qCWarning(lcMonitor) << "could not start" << programPath();
    }
}
