#pragma once

// The folder that holds the user's mailboxes: "tarvik" under $XDG_RUNTIME_DIR,
// or "tarvik-mailbox" in the user's cache folder when that is unset. It must be
// a real folder (not a link), owned by the user, and closed to everyone else.

#include <QString>
#include <optional>

namespace platform {

// The user's mailbox folder, made (mode 0700) when missing; nullopt, with the reason
// logged, when it cannot be made or is not safe to use.
// why, when given, receives the reason for the user.
std::optional<QString> userMailboxFolder(QString* why = nullptr);

// folder made when missing and checked as above; nullopt when unsafe.
std::optional<QString> privateFolder(const QString& folder, QString* why = nullptr);

} // namespace platform
