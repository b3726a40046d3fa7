#include "tests/support/Compressed.h"

#include <QByteArray>
#include <cstdint>

namespace {

std::uint32_t crc32Of(const std::string& bytes)
{
    std::uint32_t crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

} // namespace

std::string zlibOf(const std::string& text)
{
    const QByteArray packed = qCompress(QByteArray::fromStdString(text));
    // qCompress puts the length in front, four bytes big-endian.
    return packed.mid(4).toStdString();
}

std::string gzipOf(const std::string& text)
{
    // The raw deflate data of the zlib stream, between a gzip header and its trailer.
    const std::string zlib = zlibOf(text);
    std::string gzip("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10);
    gzip += zlib.substr(2, zlib.size() - 6);
    const auto little = [&](std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            gzip += static_cast<char>((value >> (8 * i)) & 0xff);
    };
    little(crc32Of(text));
    little(static_cast<std::uint32_t>(text.size()));
    return gzip;
}
