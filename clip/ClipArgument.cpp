/*
 * Joins the arguments into one text and sorts it into exit, handle or invalid; the text is kept
 * whichever kind results.
 */
#include "clip/ClipArgument.h"

#include "platform/MailboxAddress.h"

namespace clip {

ClipArgument parseClipArgument(const QStringList& arguments)
{
    ClipArgument argument;
    argument.text = arguments.join(u' ');
    // Case counts: "exit" does not match and goes on to the handle test.
    if (argument.text == QLatin1String(ExitArgument)) {
        argument.kind = ClipArgument::Kind::Exit;
    } else if (const std::optional<qint32> handle = platform::parseHandle(argument.text)) {
        argument.kind = ClipArgument::Kind::Handle;
        argument.handle = *handle;
    }
    return argument;
}

} // namespace clip
