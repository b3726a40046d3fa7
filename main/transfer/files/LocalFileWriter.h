#pragma once

// Writes a transfer into its local file without ever touching what lies at
// the file's name before the transfer has completed. The bytes go into a
// temporary file beside it, created exclusively and never through a symbolic
// link; commit() puts it in the file's place by a rename, so the file then
// holds exactly what was received, and discard() removes it, so an older file
// of that name stays as it was. A large buffer spares the 2 KiB pieces of the
// transfer a system call each.

#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class LocalFileWriter {
public:
    explicit LocalFileWriter(std::string path);
    // Discards the temporary file unless it was committed.
    ~LocalFileWriter();
    LocalFileWriter(const LocalFileWriter&) = delete;
    LocalFileWriter& operator=(const LocalFileWriter&) = delete;

    // Creates the temporary file. False when the folder cannot take it, or when the
    // file's name holds anything but a regular file (a link, a folder, a device).
    bool open();
    // Writes into the part file at partPath instead of a temporary file of its own: with
    // continueExisting, a part there that is a regular file of this user with no other name
    // is appended to (offset() tells how much it held); otherwise, or when it is empty, the
    // name is given to an empty part, created exclusively and never through a link. False when
    // partPath holds anything else, or as open().
    bool openPart(const std::string& partPath, bool continueExisting);
    // The bytes the file held before this writer's first append.
    std::int64_t offset() const { return m_offset; }
    bool append(std::string_view bytes);
    // Writes bytes at offset, unbuffered, for a transfer whose pieces arrive out of
    // order; what append() buffered is written first.
    bool writeAt(qint64 offset, std::string_view bytes);
    // Writes what is buffered and closes the temporary file; false when a write failed.
    bool close();
    // Closes, then renames the temporary file onto the file's name; false when that fails.
    // With trashReplaced, a file that stood at the name goes to the desktop's trash first;
    // where the folder has no trash it is replaced, and the log says so.
    bool commit(bool trashReplaced = false);
    // Closes and removes the temporary file.
    void discard();
    // Closes the temporary file and leaves it in place, for a later transfer to continue;
    // false when a write failed.
    bool keep();

    const std::string& path() const { return m_path; }
    // Empty once committed or discarded.
    const std::string& temporaryPath() const { return m_temporaryPath; }
    // Why the last operation failed.
    QString errorString() const { return m_error; }

private:
    bool flush();
    void releaseBuffer();
    bool writeAll(const char* data, std::size_t size);
    bool fail(int error);
    bool targetIsReplaceable();
    void adopt(int fd, std::string path);

    std::string m_path;
    std::string m_temporaryPath;
    int m_fd = -1;
    std::int64_t m_offset = 0;
    bool m_writeFailed = false;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_capacity = 0;
    std::size_t m_used = 0;
    QString m_error;
};
