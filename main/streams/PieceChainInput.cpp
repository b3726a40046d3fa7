/*
 * Presents several files to libavformat as one seekable input. open adds up the sizes and must
 * succeed before context is used; libavformat then calls readPacket and seekTo, which work on one
 * position across the whole chain. fileAt turns that position into a file and keeps just that one
 * open, so a long chain needs a single descriptor.
 */
#include "streams/PieceChainInput.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace {
constexpr int bufferSize = 256 * 1024;
}

PieceChainInput::PieceChainInput(std::vector<std::string> files)
    : m_files(std::move(files))
{
}

PieceChainInput::~PieceChainInput()
{
    if (m_context) {
        // avio_context_free does not free the buffer, and libavformat may have replaced the one
        // given to it, so the context's current buffer is freed first.
        av_freep(&m_context->buffer);
        avio_context_free(&m_context);
    }
    if (m_fd >= 0)
        ::close(m_fd);
}

bool PieceChainInput::open()
{
    m_starts.clear();
    m_total = 0;
    for (const std::string& file : m_files) {
        struct stat info { };
        if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            return false;
        // Files of 100 and 50 bytes start at 0 and 100, with a total of 150.
        m_starts.push_back(m_total);
        m_total += info.st_size;
    }
    auto* buffer = static_cast<unsigned char*>(av_malloc(bufferSize));
    if (!buffer)
        return false;
    m_context = avio_alloc_context(
        buffer, bufferSize, 0, this, &PieceChainInput::readPacket, nullptr, &PieceChainInput::seekTo);
    if (!m_context) {
        av_free(buffer);
        return false;
    }
    return true;
}

int PieceChainInput::fileAt(std::int64_t position)
{
    if (position >= m_total || m_starts.empty())
        return -1;
    // The last file starting at or before position holds it. With starts 0, 100 and 100, position
    // 100 gives index 2, which passes over the empty file between.
    const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), position);
    const int index = int(after - m_starts.begin()) - 1;
    if (index != m_openIndex) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = ::open(m_files[std::size_t(index)].c_str(), O_RDONLY | O_CLOEXEC);
        m_openIndex = m_fd >= 0 ? index : -1;
    }
    return m_fd >= 0 ? index : -1;
}

int PieceChainInput::read(std::uint8_t* buffer, int size)
{
    int got = 0;
    while (got < size && m_position < m_total) {
        const int index = fileAt(m_position);
        if (index < 0)
            return got > 0 ? got : AVERROR(EIO);
        const std::int64_t end
            = std::size_t(index) + 1 < m_starts.size() ? m_starts[std::size_t(index) + 1] : m_total;
        const std::int64_t want = std::min<std::int64_t>(size - got, end - m_position);
        const ssize_t read
            = ::pread(m_fd, buffer + got, std::size_t(want), m_position - m_starts[std::size_t(index)]);
        // The position is still below the size measured by open, so no bytes here means an error
        // or a file that shrank, not the end. Bytes already gathered are handed over first.
        if (read <= 0)
            return got > 0 ? got : AVERROR(EIO);
        got += int(read);
        m_position += read;
        // Only reading moves this mark, and seeking back does not lower it.
        m_reach = std::max(m_reach, m_position);
    }
    return got > 0 ? got : AVERROR_EOF;
}

int PieceChainInput::readPacket(void* self, std::uint8_t* buffer, int size)
{
    return static_cast<PieceChainInput*>(self)->read(buffer, size);
}

std::int64_t PieceChainInput::seekTo(void* self, std::int64_t offset, int whence)
{
    auto* input = static_cast<PieceChainInput*>(self);
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        // A question about the size; the position must not move.
        return input->m_total;
    case SEEK_SET:
        break;
    case SEEK_CUR:
        offset += input->m_position;
        break;
    case SEEK_END:
        offset += input->m_total;
        break;
    default:
        return -1;
    }
    // The very end is a valid position: the next read there reports the end of the input.
    if (offset < 0 || offset > input->m_total)
        return -1;
    input->m_position = offset;
    return offset;
}
