#pragma once

// How a text travels to a mailbox: four bytes of its UTF-8 size, high byte
// first, then the UTF-8 bytes. The receiver answers with one Ack byte once the
// text has been handled.

#include <QByteArray>
#include <QString>
#include <optional>

namespace platform::mailboxframe {

inline constexpr qsizetype HeaderBytes = 4;
inline constexpr char Ack = '\x06';

inline QByteArray frame(const QString& text)
{
    const QByteArray payload = text.toUtf8();
    const auto size = static_cast<quint32>(payload.size());
    QByteArray bytes;
    bytes.reserve(HeaderBytes + payload.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(static_cast<char>((size >> shift) & 0xff));
    bytes.append(payload);
    return bytes;
}

// The payload's size once the header has arrived.
inline std::optional<qint64> payloadSize(const QByteArray& bytes)
{
    if (bytes.size() < HeaderBytes)
        return std::nullopt;
    quint32 size = 0;
    for (qsizetype i = 0; i < HeaderBytes; ++i)
        size = (size << 8) | static_cast<quint8>(bytes[i]);
    return size;
}

} // namespace platform::mailboxframe
