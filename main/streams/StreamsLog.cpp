/*
 * Defines the logging category that the streams' messages go through.
 */
#include "streams/StreamsLog.h"

Q_LOGGING_CATEGORY(lcStreams, "tarvik.streams")
