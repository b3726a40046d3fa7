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
// or a file that is not this user's, is never followed. A write that fails
// (a full disk, a folder that cannot be written) leaves the file and its
// backup as they were, and the backup is only ever made from a file that was
// read or written whole. One window at a time keeps the list: the store holds
// a lock on "list.lock" in the folder, and a store that finds it taken shows
// the list but never writes it.

#include <QObject>
#include <QString>
#include <QTimer>
#include <string>

class DownloadList;

class ListStore : public QObject {
    Q_OBJECT
public:
    static constexpr char FileName[] = "list.json";
    static constexpr char LockName[] = "list.lock";

    // folder: the user's data folder for the program when empty.
    explicit ListStore(DownloadList& list, QString folder = {}, QObject* parent = nullptr);
    ~ListStore() override;

    // The user's data folder for the program: $XDG_DATA_HOME/Quillon Tarvik.
    static QString defaultFolder();
    QString filePath() const;
    QString backupPath() const;

    // Takes the folder's lock, then reads the list back into the (empty) list: the file, else
    // its backup. An item that was being prepared or transferred comes back "Cancelled"; a
    // file name comes back cleaned as a typed one is; of a file of more items than the list
    // holds, the first are taken. Empty when all went well, else what the user should be
    // told, once.
    std::string restore();
    // Another window holds the lock: this store reads, but writes nothing.
    bool readOnly() const { return m_readOnly; }

    // The list changed: it is written within a second.
    void listChanged();
    // Writes the list now, if it changed since the last write; false when it could not.
    bool save();
    // From now on nothing is written (the program is closing and has written its last).
    void close();

    bool writePending() const { return m_timer.isActive(); }
    int writes() const { return m_writes; }

signals:
    // A write failed: "The download list could not be saved: " and the reason. Once, until
    // a write works again.
    void saveFailed(const QString& text);

private:
    // Reads one file into list; false, with the reason, when it cannot be used. leftOut:
    // how many of its items the list had no room for.
    static bool readFile(const QString& path, DownloadList& list, std::string& reason, int& leftOut);
    bool readInto(const QString& path, std::string& reason);
    // The file, else its backup, into the list: what the user should be told.
    std::string readFiles();
    // Moves an unusable file out of the way under a name that nothing else has.
    static void setAside(const QString& path);
    // Empty when the folder is a folder of this user's (made when create), else why not.
    std::string folderProblem(bool create) const;
    bool folderIsOurs(bool create) const { return folderProblem(create).empty(); }
    // Takes the lock of the folder, or learns that another window holds it.
    void takeLock();
    // Whether the file in the list's place may become the backup: read or written whole.
    bool fileIsWhole();
    bool failed(const std::string& reason);

    DownloadList& m_list;
    QString m_folder;
    QTimer m_timer;
    bool m_changed = false;
    bool m_closed = false;
    bool m_failing = false;
    bool m_readOnly = false;
    // Whether the file in the list's place was read or written whole by this store.
    bool m_fileWhole = false;
    int m_lockFd = -1;
    int m_leftOut = 0;
    int m_writes = 0;
};
