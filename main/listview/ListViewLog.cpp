/*
 * Defines the log category that reports message boxes left unshown.
 */
#include "listview/ListViewLog.h"

Q_LOGGING_CATEGORY(lcListView, "tarvik.listview")
