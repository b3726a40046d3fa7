#pragma once

#include <QLoggingCategory>

// What the queue passes over or must tell: failures that a run goes on after, addresses left out.
Q_DECLARE_LOGGING_CATEGORY(lcQueue)
