#pragma once

// Runs a program to its end, as a shell would, and keeps what it wrote.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <string>

struct ProcessResult {
    // The exit status, or -1 when it did not start, crashed or outlived the timeout.
    int exitCode = -1;
    std::string out;
    std::string err;
};

ProcessResult runProcess(const QString& program, const QStringList& arguments,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
    int timeoutMs = 120000);
