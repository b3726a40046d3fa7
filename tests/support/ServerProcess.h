#pragma once

// A server program that a test runs in the foreground, found in the system's
// folders, listening on a port of 127.0.0.1 that was free a moment before it
// started, and ended with TERM when the test is done with it.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>

class ServerProcess {
public:
    ServerProcess() = default;
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // The program's path, also in the system folders that a user's PATH leaves out; "" when
    // it is not installed.
    static QString find(const QString& name);
    // Why a test cannot run: program is missing, and Debian's package has it.
    static std::string missingText(const char* program, const char* package);
    // A port of 127.0.0.1 that nothing listens on now; 0 when none can be had.
    static std::uint16_t freePort();

    // Starts program with its output into outputFile and waits until it accepts connections
    // on port; false with problem() set when it ends first or does not within 20 s.
    bool start(
        const QString& program, const QStringList& arguments, std::uint16_t port, const QString& outputFile);
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    const std::string& problem() const { return m_problem; }
    // Ends the program and every connection it holds; safe to call twice.
    void stop();

private:
    QProcess m_process;
    std::string m_problem;
};
