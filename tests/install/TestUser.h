#pragma once

// The user that the installed programs run as in these tests. Root may write any
// folder, so a test run by root starts them as nobody, as an ordinary user would
// meet the installed tree: a program folder that only root can write.

#include <QString>
#include <QStringList>
#include <utility>

namespace testuser {

// True when the programs run as another user than the test.
bool isOther();
// Gives path, and everything under it, to that user; false when that fails.
bool handOver(const QString& path);
// The command that starts program with arguments as that user.
std::pair<QString, QStringList> command(const QString& program, const QStringList& arguments = {});

} // namespace testuser
