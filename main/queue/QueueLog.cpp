/*
 * Defines the category that the queue's qCWarning calls log under.
 */
#include "queue/QueueLog.h"

Q_LOGGING_CATEGORY(lcQueue, "tarvik.queue")
