#pragma once

#include <QLoggingCategory>

// The transfer's one logging category, "tarvik.transfer".
Q_DECLARE_LOGGING_CATEGORY(lcTransfer)
