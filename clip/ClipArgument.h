#pragma once

// The agent's one argument: "Exit" exactly, or a mailbox handle in decimal
// that fits 32 bits. Anything else is invalid and ends the program at once.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace clip {

struct ClipArgument {
    enum class Kind { Invalid, Exit, Handle };
    Kind kind = Kind::Invalid;
    qint32 handle = 0;
    // The argument as given, which a later start hands to the running agent.
    QString text;
};

inline constexpr char ExitArgument[] = "Exit";

// arguments: the command line without the program's name; several are taken
// together as one text, as the shell would pass them.
ClipArgument parseClipArgument(const QStringList& arguments);

} // namespace clip
