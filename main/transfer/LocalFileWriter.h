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
    bool append(std::string_view bytes);
    // Writes bytes at offset, unbuffered, for a transfer whose pieces arrive out of
    // order; what append() buffered is written first.
    bool writeAt(qint64 offset, std::string_view bytes);
    // Writes what is buffered and closes the temporary file; false when a write failed.
    bool close();
    // Closes, then renames the temporary file onto the file's name; false when that fails.
    bool commit();
    // Closes and removes the temporary file.
    void discard();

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

    std::string m_path;
    std::string m_temporaryPath;
    int m_fd = -1;
    bool m_writeFailed = false;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_capacity = 0;
    std::size_t m_used = 0;
    QString m_error;
};
