#pragma once

// For tests that run a program as another user: a place that user can reach, although
// the checkout, the build or the test's own temporary folder may lie in a folder that
// is closed to it (a home of mode 0700 such as root's, a private temporary folder).

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace sharedplace {

// True when every folder above path lets others pass, and path lets them in (a folder)
// or read and run it (a file); otherwise false with the reason.
bool reachableByOthers(const QString& path, QString* why = nullptr);

// A new folder (mode 0755) in a temporary folder that others can reach, removed with it;
// null with the reason when there is none.
std::unique_ptr<QTemporaryDir> makeFolder(QString* why);

// program copied into folder (mode 0755), for another user to run; empty with the reason
// when that fails.
QString copyProgram(const QString& program, const QString& folder, QString* why);

} // namespace sharedplace
