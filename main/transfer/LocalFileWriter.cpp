/*
 * Gathers the small pieces of a transfer in memory and passes them to the file in large writes.
 * append() accepts bytes only after open() has succeeded, and close() writes out what is still
 * buffered.
 */
#include "LocalFileWriter.h"

#include <cstring>

namespace {

constexpr std::size_t bufferSize = 1024 * 1024;

} // namespace

LocalFileWriter::LocalFileWriter(const QString& path)
    : m_file(path)
{
}

LocalFileWriter::~LocalFileWriter()
{
    close();
}

bool LocalFileWriter::open()
{
    // Our own buffer replaces QFile's.
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return false;
    m_buffer.resize(bufferSize);
    m_used = 0;
    return true;
}

bool LocalFileWriter::append(std::string_view bytes)
{
    if (!m_file.isOpen())
        return false;
    // Bytes already buffered go out before a piece that no longer fits, so the file keeps the
    // order of arrival.
    if (bytes.size() > m_buffer.size() - m_used && !flush())
        return false;
    // Such a piece always forced the flush above, so it cannot overtake anything.
    if (bytes.size() > m_buffer.size())
        return m_file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
    std::memcpy(m_buffer.data() + m_used, bytes.data(), bytes.size());
    m_used += bytes.size();
    return true;
}

bool LocalFileWriter::close()
{
    if (!m_file.isOpen())
        return true;
    const bool flushed = flush();
    m_file.close();
    return flushed && m_file.error() == QFileDevice::NoError;
}

bool LocalFileWriter::flush()
{
    const qint64 count = qint64(m_used);
    m_used = 0;
    return count == 0 || m_file.write(m_buffer.data(), count) == count;
}
