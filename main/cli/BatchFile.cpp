#include "cli/BatchFile.h"

#include <QFile>

namespace batchfile {

std::optional<std::vector<std::string>> read(const std::string& path)
{
    QFile file;
    const bool opened = path == "-"
        ? file.open(stdin, QIODevice::ReadOnly)
        : (file.setFileName(QString::fromStdString(path)), file.open(QIODevice::ReadOnly));
    if (!opened)
        return std::nullopt;
    std::vector<std::string> addresses;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (!line.isEmpty() && !line.startsWith('#'))
            addresses.push_back(line.toStdString());
    }
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return addresses;
}

} // namespace batchfile
