/*
 * Logs the exception being handled by rethrowing it, so a call outside a catch block would
 * terminate the program.
 */
#include "queue/QueueLog.h"

#include <exception>

Q_LOGGING_CATEGORY(lcQueue, "tarvik.queue")

void queuelog::logPassedOver(const char* where)
{
    try {
        throw;
    } catch (const std::exception& failure) {
        qCWarning(lcQueue) << where << "failed:" << failure.what();
    } catch (...) {
        qCWarning(lcQueue) << where << "failed";
    }
}
