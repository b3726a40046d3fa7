/*
 * Reads and writes whole files in binary mode through Qt, so no line ending is translated, with
 * the std::string overloads passing their paths on to the QString ones.
 */
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

std::optional<std::string> readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll().toStdString();
}

std::optional<std::string> readFile(const std::string& path)
{
    return readFile(QString::fromStdString(path));
}

bool writeFile(const QString& path, QByteArrayView bytes)
{
    // The result is not checked here: a folder that could not be made shows as a failed open
    // below.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes.data(), bytes.size()) == bytes.size();
}

bool writeFile(const std::string& path, QByteArrayView bytes)
{
    return writeFile(QString::fromStdString(path), bytes);
}

std::vector<std::string> folderEntries(const QString& folder)
{
    std::vector<std::string> names;
    // The System filter also brings in broken links and special files such as sockets.
    for (const QString& name :
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        names.push_back(name.toStdString());
    return names;
}
