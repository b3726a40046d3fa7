#pragma once

// A helper program run as a real process beside the test, whose standard
// output lines the test waits for.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>

class PeerProcess {
public:
    // prefix: a command put before the program (e.g. to run it as another user).
    explicit PeerProcess(QString program, QStringList prefix = {});
    ~PeerProcess();

    void start(const QStringList& arguments);
    // The first line not yet taken that starts with prefix; empty when none comes in time.
    QString waitForLine(const QString& prefix, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Lines that start with prefix so far, without waiting.
    QStringList linesStartingWith(const QString& prefix);
    // The exit code, or -1 when it did not end in time.
    int waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void kill();
    QProcess& process() { return *m_process; }

private:
    void collect();

    QString m_program;
    QStringList m_prefix;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_pending;
    QStringList m_lines;
};
