#include "shell/FolderChooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryFile>

namespace FolderChooser {

void choose(QWidget* owner, const QString& title, const QString& startFolder, Chosen chosen)
{
    // A download folder that is not made yet opens the chooser where it would be made.
    QString start = startFolder;
    while (!start.isEmpty() && !QFileInfo(start).isDir() && QFileInfo(start).path() != start)
        start = QFileInfo(start).path();
    auto* dialog = new QFileDialog(owner, title, start);
    dialog->setObjectName(QStringLiteral("FolderChooser"));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    // The title asks the user to press Ok.
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Ok"));
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, chosen = std::move(chosen)](int result) {
        dialog->deleteLater();
        if (chosen)
            chosen(result == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString());
    });
    dialog->setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->show();
}

bool canWriteIn(const QString& folder)
{
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".tarvik-write-XXXXXX")));
    return probe.open();
}

} // namespace FolderChooser
