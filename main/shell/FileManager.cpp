#include "shell/FileManager.h"

#include "shell/ShellLog.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>

namespace {
const QString Service = QStringLiteral("org.freedesktop.FileManager1");
const QString Path = QStringLiteral("/org/freedesktop/FileManager1");
const QString Interface = QStringLiteral("org.freedesktop.FileManager1");
// A file manager that D-Bus starts for the call may take a few seconds to come up; one that
// has not answered by then is taken for none, and the folder is opened instead.
constexpr int AnswerTimeoutMs = 10000;
} // namespace

FileManager::FileManager(QDBusConnection bus, Opener openUrl, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_openUrl(std::move(openUrl))
{
}

void FileManager::showItem(const QString& path)
{
    ask("ShowItems", path, QFileInfo(path).absolutePath());
}

void FileManager::showFolder(const QString& folder)
{
    ask("ShowFolders", folder, folder);
}

void FileManager::ask(const char* method, const QString& target, const QString& folder)
{
    if (!m_bus.isConnected()) {
        openFolder(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QString::fromLatin1(method));
    // The uris and a startup id; none, as no launch feedback is running.
    call << QStringList { QUrl::fromLocalFile(target).toString(QUrl::FullyEncoded) } << QString();
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, AnswerTimeoutMs), this);
    connect(
        watcher, &QDBusPendingCallWatcher::finished, this, [this, folder](QDBusPendingCallWatcher* answer) {
            answer->deleteLater();
            if (!answer->isError())
                return;
            qCInfo(lcShell).noquote() << "No file manager answered:" << answer->error().message();
            openFolder(folder);
        });
}

void FileManager::openFolder(const QString& folder)
{
    if (!m_openUrl(QUrl::fromLocalFile(folder))) {
        qCWarning(lcShell) << "No program could show the folder" << folder;
        emit cannotShow(folder);
    }
}
