#include "shell/FolderChooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryFile>

namespace FolderChooser {

QString choose(QWidget* owner, const QString& title, const QString& startFolder)
{
    // A download folder that is not made yet opens the chooser where it would be made.
    QString start = startFolder;
    while (!start.isEmpty() && !QFileInfo(start).isDir() && QFileInfo(start).path() != start)
        start = QFileInfo(start).path();
    QFileDialog dialog(owner, title, start);
    dialog.setObjectName(QStringLiteral("FolderChooser"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // The title asks the user to press Ok.
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Ok"));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

bool canWriteIn(const QString& folder)
{
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".tarvik-write-XXXXXX")));
    return probe.open();
}

} // namespace FolderChooser
