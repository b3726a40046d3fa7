/*
 * Defines the logging category under which the shell's messages appear.
 */
#include "ShellLog.h"

Q_LOGGING_CATEGORY(lcShell, "tarvik.shell")
