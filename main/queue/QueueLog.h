#pragma once

#include <QLoggingCategory>

// What the queue passes over or must tell: failures that a run goes on after, addresses left out.
Q_DECLARE_LOGGING_CATEGORY(lcQueue)

namespace queuelog {
// Called inside a catch block: what the run passes over is still written down, with where.
void logPassedOver(const char* where);
} // namespace queuelog
