/*
 * Reads and writes length-prefixed messages on plain descriptors, looping where the system moves
 * fewer bytes than asked. readMessage takes the length, checks it against the limit, then reads
 * the body; the count of bytes got tells an end between messages from one inside a message.
 */
#include "host/NativeMessage.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace nativemessage {

namespace {

// Reads exactly size bytes; false at the end of the input or on an error.
bool readExactly(int fd, char* data, std::size_t size, std::size_t& got)
{
    got = 0;
    while (got < size) {
        const ssize_t count = ::read(fd, data + got, size - got);
        if (count < 0 && errno == EINTR)
            continue;
        // 0 is the end of the input; got keeps the number of bytes that came before it, for the
        // caller to judge by.
        if (count <= 0)
            return false;
        got += static_cast<std::size_t>(count);
    }
    return true;
}

} // namespace

Received readMessage(int fd)
{
    Received received;
    quint32 size = 0;
    std::size_t got = 0;
    if (!readExactly(fd, reinterpret_cast<char*>(&size), sizeof size, got)) {
        // No byte of a length came: kind is still End, its default.
        if (got == 0)
            return received;
        received.kind = Received::Kind::Refused;
        received.why = QStringLiteral("the message's length is cut short");
        return received;
    }
    // Checked before the resize, or a length such as 0xFFFFFFFF would ask for 4 GiB.
    if (size > MaxMessageBytes) {
        received.kind = Received::Kind::Refused;
        received.why = QStringLiteral("the message is larger than 1 MiB");
        return received;
    }
    received.json.resize(static_cast<qsizetype>(size));
    if (!readExactly(fd, received.json.data(), size, got)) {
        received.kind = Received::Kind::Refused;
        received.why = QStringLiteral("the message ends after %1 of its %2 bytes").arg(got).arg(size);
        received.json.clear();
        return received;
    }
    received.kind = Received::Kind::Message;
    return received;
}

bool writeMessage(int fd, const QByteArray& json)
{
    const auto size = static_cast<quint32>(json.size());
    QByteArray bytes(reinterpret_cast<const char*>(&size), sizeof size);
    bytes += json;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t count
            = ::write(fd, bytes.constData() + written, static_cast<std::size_t>(bytes.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        // A pipe may take part of the bytes; the next write goes on from there.
        written += count;
    }
    return true;
}

} // namespace nativemessage
