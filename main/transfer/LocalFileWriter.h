#pragma once

// Writes a transfer into its local file through a large buffer, so that the
// 2 KiB pieces of the transfer do not each cost a system call. The file is
// opened for reading and writing: a missing file is created, an existing one
// is not shortened and writing starts at its first byte.

#include <QFile>
#include <QString>
#include <string_view>
#include <vector>

class LocalFileWriter {
public:
    explicit LocalFileWriter(const QString& path);
    // Writes what is buffered and closes the file; errors go unreported here.
    ~LocalFileWriter();
    LocalFileWriter(const LocalFileWriter&) = delete;
    LocalFileWriter& operator=(const LocalFileWriter&) = delete;

    bool open();
    bool append(std::string_view bytes);
    // Writes what is buffered and closes the file; false when a write failed.
    bool close();
    QString errorString() const { return m_file.errorString(); }

private:
    bool flush();

    QFile m_file;
    std::vector<char> m_buffer;
    std::size_t m_used = 0;
};
