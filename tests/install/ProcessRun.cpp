/*
 * Runs a program directly, without a shell, and returns its exit status and both output streams
 * once it has ended or been killed at the timeout.
 */
#include "tests/install/ProcessRun.h"

#include <QProcess>

ProcessResult runProcess(const QString& program, const QStringList& arguments,
    const QProcessEnvironment& environment, int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ProcessResult result;
    if (!process.waitForStarted()) {
        result.err = QString(program + u": " + process.errorString()).toStdString();
        return result;
    }
    // A program that reads its input meets the end of it instead of waiting.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
    } else if (process.exitStatus() == QProcess::NormalExit) {
        result.exitCode = process.exitCode();
    }
    result.out = process.readAllStandardOutput().toStdString();
    result.err = process.readAllStandardError().toStdString();
    return result;
}
