#pragma once

// What the user does with one item of the list, besides editing it: open its
// file in the desktop's program for it, show the file in the file manager,
// copy the address of its video, and try it again. Each says in the status
// line what it could not do. Items are named by their position in the list.

#include <QUrl>
#include <functional>
#include <vector>

class DownloadList;
class FileManager;
class ListCommands;
class QueueRunner;
class QueueScreen;

class ItemActions {
public:
    using Opener = std::function<bool(const QUrl&)>;

    ItemActions(const DownloadList& list, QueueRunner& runner, ListCommands& commands, QueueScreen& screen,
        FileManager& fileManager, Opener openUrl);

    // Whether each action applies to the item at position.
    bool canOpen(int position) const;
    bool hasVideoAddress(int position) const;
    bool canRetry(int position) const;

    // A Complete item's file, in the desktop's program for it.
    void open(int position);
    // A Complete item's file selected in its folder; for any other item, or a file gone, the
    // download folder.
    void showInFolder(int position);
    // The video file's address that resolution found, to the clipboard.
    void copyVideoAddress(int position);
    // The ERROR and Cancelled items among these go back to "Waiting" for the run.
    void retry(const std::vector<int>& positions);

private:
    // The item's file in the download folder; empty, with the reason said, when there is
    // none that may be opened.
    QString fileOf(int position) const;

    const DownloadList& m_list;
    QueueRunner& m_runner;
    ListCommands& m_commands;
    QueueScreen& m_screen;
    FileManager& m_fileManager;
    Opener m_openUrl;
};
