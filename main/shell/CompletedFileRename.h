#pragma once

// Gives a finished download's file the name that the user gave its item: in the same
// folder, never over another file.

#include <QString>

namespace completedfile {
// Empty when folder/oldName is now folder/newName; otherwise why not, for the user.
QString rename(const QString& folder, const QString& oldName, const QString& newName);
} // namespace completedfile
