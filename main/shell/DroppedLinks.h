#pragma once

// The web addresses that something dropped on the window carries: a browser's
// link (text/x-moz-url, text/uri-list), a file manager's (text/uri-list) or
// selected text (text/plain). Each address comes as it was written, never
// rewritten by a parser, once, in the order dropped; only http and https
// addresses are taken, so a dropped local file or a script address is not.

#include <QStringList>

class QMimeData;

namespace droppedlinks {

// Whether data may carry links, for a drag that is still on its way.
bool mayCarryLinks(const QMimeData& data);
// The addresses in data: of its richest kind that holds any.
QStringList addressesIn(const QMimeData& data);

} // namespace droppedlinks
