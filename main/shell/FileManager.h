#pragma once

// The desktop's file manager, asked over D-Bus (org.freedesktop.FileManager1)
// to show a file selected in its folder, or to show a folder. Where no file
// manager answers, the folder is opened as a document is, in whatever program
// the desktop has for folders. Every call returns at once: the answer, or the
// lack of one, is taken when it comes, so a file manager that hangs never
// holds up the window.

#include <QDBusConnection>
#include <QObject>
#include <QUrl>
#include <functional>

class FileManager : public QObject {
    Q_OBJECT
public:
    using Opener = std::function<bool(const QUrl&)>;

    // bus: the session bus, or one of a test's; openUrl opens the folder where no file
    // manager answers.
    FileManager(QDBusConnection bus, Opener openUrl, QObject* parent = nullptr);

    // The file at path, selected in its folder.
    void showItem(const QString& path);
    void showFolder(const QString& folder);

signals:
    // Neither a file manager nor the desktop's program for folders showed folder.
    void cannotShow(const QString& folder);

private:
    void ask(const char* method, const QString& target, const QString& folder);
    void openFolder(const QString& folder);

    QDBusConnection m_bus;
    Opener m_openUrl;
};
