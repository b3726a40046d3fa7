/*
 * Defines lcMailbox once for all the mailbox sources that log to it.
 */
#include "platform/MailboxLog.h"

Q_LOGGING_CATEGORY(lcMailbox, "tarvik.mailbox")
