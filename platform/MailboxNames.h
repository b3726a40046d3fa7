#pragma once

// The well-known mailboxes, by the names that the programs that listen on them and
// the programs that write to them both use.

namespace platform::mailboxnames {
// The window's: a later start and the browsers' host hand their addresses to the running window.
inline constexpr char Window[] = "Tarvik";
// The clipboard agent's, which keeps a single agent per user.
inline constexpr char ClipboardAgent[] = "Tarvik Clipboard";
} // namespace platform::mailboxnames
