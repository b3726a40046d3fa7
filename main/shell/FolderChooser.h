#pragma once

// The desktop's folder chooser as the window asks for the download folder: opened
// at the folder in use, its accept button named as its title tells the user.

#include <QString>

class QWidget;

namespace FolderChooser {
// The chosen folder, or empty when cancelled. startFolder: where it opens; the
// nearest folder above it that exists when it does not exist yet.
QString choose(QWidget* owner, const QString& title, const QString& startFolder);
} // namespace FolderChooser
