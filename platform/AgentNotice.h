#pragma once

// The clipboard agent's word to the window about itself, such as that it cannot
// see the clipboard. It travels in the window's mailbox beside the addresses, set
// apart by a first character that no copied text the agent hands on begins with.

#include <QString>
#include <optional>

namespace platform::agentnotice {

inline constexpr char16_t Marker = u'\u0000';

inline QString make(const QString& message)
{
    return QChar(Marker) + message;
}

// The message of a notice; nullopt for any other text.
inline std::optional<QString> read(const QString& text)
{
    if (!text.startsWith(QChar(Marker)))
        return std::nullopt;
    return text.mid(1);
}

} // namespace platform::agentnotice
