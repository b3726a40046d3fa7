/*
 * Runs a server program and takes it as ready once a TCP connection to its port succeeds. When the
 * port does not open in time, start() ends the program and puts its output into m_problem.
 */
#include "tests/support/ServerProcess.h"

#include "tests/support/TestFiles.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

using namespace Qt::Literals::StringLiterals;

ServerProcess::~ServerProcess()
{
    stop();
}

QString ServerProcess::find(const QString& name)
{
    QString found = QStandardPaths::findExecutable(name);
    // The system folders are searched only after PATH, so a program found in PATH wins.
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(name, { u"/usr/sbin"_s, u"/usr/local/sbin"_s, u"/sbin"_s });
    return found;
}

std::string ServerProcess::missingText(const char* program, const char* package)
{
    return std::string(program) + " is not installed: the test needs Debian's " + package
        + " package (scripts/install-deps installs it)";
}

std::uint16_t ServerProcess::freePort()
{
    // Port 0 lets the system choose. The probe closes on return, so the port is free but not
    // reserved, and a caller must expect that it can be taken.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

bool ServerProcess::start(
    const QString& program, const QStringList& arguments, std::uint16_t port, const QString& outputFile)
{
    const std::string name = QFileInfo(program).fileName().toStdString();
    // Both channels write to one file, and Append keeps them from overwriting each other or the
    // output of an earlier start.
    m_process.setStandardOutputFile(outputFile, QIODevice::Append);
    m_process.setStandardErrorFile(outputFile, QIODevice::Append);
    m_process.start(program, arguments);
    if (!m_process.waitForStarted(10000)) {
        m_problem = name + " did not start: " + m_process.errorString().toStdString();
        return false;
    }
    const QDeadlineTimer deadline(20000);
    // A program that exits, for instance on a bad configuration, ends the wait at once instead of
    // after 20 s.
    while (!deadline.hasExpired() && isRunning()) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(200)) {
            m_problem.clear();
            return true;
        }
        // Spaces out the probes and lets QProcess notice an exit, which it would otherwise learn
        // from an event loop.
        m_process.waitForFinished(50);
    }
    stop();
    m_problem = name + " did not come up on port " + std::to_string(port) + ": "
        + readFile(outputFile).value_or("");
    return false;
}

void ServerProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // TERM ends nginx and tinyproxy at once, with every connection.
    m_process.terminate();
    // A program that does not end within 10 s of TERM is killed; the second wait lets QProcess
    // collect it.
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}
