#pragma once

// The desktop's folder chooser as the window asks for the download folder: opened
// at the folder in use, its accept button named as its title tells the user.

#include <QString>

class QWidget;

namespace FolderChooser {
// The chosen folder, or empty when cancelled. startFolder: where it opens; the
// nearest folder above it that exists when it does not exist yet.
QString choose(QWidget* owner, const QString& title, const QString& startFolder);
// Whether a file can be made in folder: tried for real, so that a read-only file system
// and a folder of another user's are told apart from one that only looks writable.
bool canWriteIn(const QString& folder);
} // namespace FolderChooser
