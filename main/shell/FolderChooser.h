#pragma once

// The desktop's folder chooser as the window asks for the download folder: opened
// at the folder in use, its accept button named as its title tells the user.

#include <QString>
#include <functional>

class QWidget;

namespace FolderChooser {
// Hears the chosen folder, or empty when cancelled.
using Chosen = std::function<void(const QString& folder)>;
// Opens the chooser modal to owner and returns at once: the event loop runs on while it
// is open, and with it a run's transfers; chosen hears the answer. startFolder: where it
// opens; the nearest folder above it that exists when it does not exist yet.
void choose(QWidget* owner, const QString& title, const QString& startFolder, Chosen chosen);
// Whether a file can be made in folder: tried for real, so that a read-only file system
// and a folder of another user's are told apart from one that only looks writable.
bool canWriteIn(const QString& folder);
} // namespace FolderChooser
