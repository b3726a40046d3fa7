#pragma once

// Sends one text to a mailbox and waits until the receiver has handled it,
// for at most timeout, so that a dead or hung receiver never hangs the sender.
// The wait blocks the calling thread's events: a receiver on that same thread
// cannot answer, and such a send times out.

#include "platform/MailboxAddress.h"

#include <QString>
#include <chrono>

namespace platform {

// True when the receiver acknowledged the text. False when nobody listens there,
// the receiver belongs to another user, or it did not answer in time.
// folder: the user's mailbox folder when empty.
bool sendToMailbox(const MailboxAddress& address, const QString& text, std::chrono::milliseconds timeout,
    const QString& folder = {});

// True when a receiver of this user listens there, whether or not it is free to answer now:
// the connection is taken for it before its events run.
bool mailboxIsListening(
    const MailboxAddress& address, std::chrono::milliseconds timeout, const QString& folder = {});

} // namespace platform
