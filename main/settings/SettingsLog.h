#pragma once

#include <QLoggingCategory>

// The settings' one logging category, "tarvik.settings".
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
