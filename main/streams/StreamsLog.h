#pragma once

#include <QLoggingCategory>

// The streams' one logging category, "tarvik.streams".
Q_DECLARE_LOGGING_CATEGORY(lcStreams)
