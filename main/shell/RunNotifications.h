#pragma once

// What a run did, told through the desktop's notifications while the window is out of
// sight (hidden in the tray, or minimized): the run's end with its summary, with a way
// to the window and to the download folder, and each item that failed, with its reason.
// Nothing once the shutdown has begun.

#include <QObject>
#include <functional>

class DesktopNotifier;
class DownloadList;
class FileManager;
class QWidget;
class QueueRunner;
class ShutdownSequence;
class WindowScreen;

class RunNotifications : public QObject {
    Q_OBJECT
public:
    struct Parts {
        QWidget& window;
        const ShutdownSequence& shutdown;
        QueueRunner& runner;
        const DownloadList& list;
        WindowScreen& screen;
        DesktopNotifier& notifier;
        FileManager& fileManager;
        // Brings the window back from wherever it is.
        std::function<void()> bringBack;
    };

    // Follows the runner's end of a run and its failed items.
    explicit RunNotifications(Parts parts);

private:
    void onRunEnded();
    void onItemFailed(int position);
    bool outOfSight() const;

    Parts m_parts;
};
