#pragma once

// The browsers' native messaging framing: each message is a 32-bit length in
// the machine's byte order, then that many bytes of UTF-8 JSON. A message the
// browser sends may be at most 1 MiB here; anything larger is refused unread.

#include <QByteArray>
#include <QString>
#include <optional>

namespace nativemessage {

inline constexpr quint32 MaxMessageBytes = 1024 * 1024;

struct Received {
    enum class Kind { Message, End, Refused };
    Kind kind = Kind::End;
    QByteArray json;
    // For Refused: why, for the answer.
    QString why;
};

// One message from descriptor fd; End when the browser closed the pipe before a message.
Received readMessage(int fd);
// Writes one framed message to fd; false when it could not be written whole.
bool writeMessage(int fd, const QByteArray& json);

} // namespace nativemessage
