#pragma once

// The pieces of one stretch of a track (an initialisation piece and the media
// pieces after it, up to a discontinuity) read by libavformat as one input,
// one file after another, without joining them on disk first. It keeps track
// of how far the reading came, so that the join can tell that every piece
// was read whole.

#include <cstdint>
#include <string>
#include <vector>

struct AVIOContext;

class PieceChainInput {
public:
    explicit PieceChainInput(std::vector<std::string> files);
    ~PieceChainInput();
    PieceChainInput(const PieceChainInput&) = delete;
    PieceChainInput& operator=(const PieceChainInput&) = delete;

    // Learns the files' sizes and makes the reading context; false when a file is missing.
    bool open();
    AVIOContext* context() const { return m_context; }
    // Whether the reading has come to the end of the last file.
    bool readWhole() const { return m_reach >= m_total; }

private:
    static int readPacket(void* self, std::uint8_t* buffer, int size);
    static std::int64_t seekTo(void* self, std::int64_t offset, int whence);
    int read(std::uint8_t* buffer, int size);
    // The file holding position, opened; -1 when none.
    int fileAt(std::int64_t position);

    std::vector<std::string> m_files;
    std::vector<std::int64_t> m_starts;
    std::int64_t m_total = 0;
    std::int64_t m_position = 0;
    std::int64_t m_reach = 0;
    int m_openIndex = -1;
    int m_fd = -1;
    AVIOContext* m_context = nullptr;
};
