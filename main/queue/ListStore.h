#pragma once

// Keeps the window's download list on disk, so that a close, a crash or a
// power cut loses none of it: every item with its address, file name, status
// and size, in "list.json" of the user's data folder
// ($XDG_DATA_HOME/Quillon Tarvik, ~/.local/share/Quillon Tarvik by default).
// A change is written within a second, gathered with the changes that follow
// it, and at shutdown; each write replaces the file atomically (written
// beside, synced, renamed, the folder synced) and keeps the previous copy as
// "list.json.bak". A file that cannot be read is set aside as
// "list.json.broken" (numbered when that exists), never overwritten; a link,
// or a file that is not this user's, is never followed.

#include <QObject>
#include <QString>
#include <QTimer>
#include <string>

class DownloadList;

class ListStore : public QObject {
    Q_OBJECT
public:
    static constexpr char FileName[] = "list.json";

    // folder: the user's data folder for the program when empty.
    explicit ListStore(DownloadList& list, QString folder = {}, QObject* parent = nullptr);

    // The user's data folder for the program: $XDG_DATA_HOME/Quillon Tarvik.
    static QString defaultFolder();
    QString filePath() const;
    QString backupPath() const;

    // Reads the list back into the (empty) list: the file, else its backup. An item that was
    // being prepared or transferred comes back "Cancelled". Empty when all went well, else
    // what the user should be told, once.
    std::string restore();

    // The list changed: it is written within a second.
    void listChanged();
    // Writes the list now, if it changed since the last write; false when it could not.
    bool save();
    // From now on nothing is written (the program is closing and has written its last).
    void close();

    bool writePending() const { return m_timer.isActive(); }
    int writes() const { return m_writes; }

private:
    // Reads one file into the list; false, with the reason, when it cannot be used.
    bool readInto(const QString& path, std::string& reason);
    // Moves an unusable file out of the way under a name that nothing else has.
    void setAside(const QString& path);
    bool folderIsOurs(bool create);

    DownloadList& m_list;
    QString m_folder;
    QTimer m_timer;
    bool m_changed = false;
    bool m_closed = false;
    bool m_folderFailureLogged = false;
    int m_writes = 0;
};
