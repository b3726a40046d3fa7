#pragma once

#include <QLoggingCategory>

// The mailbox's one logging category, "tarvik.mailbox".
Q_DECLARE_LOGGING_CATEGORY(lcMailbox)
