/*
 * Runs a helper program through QProcess and turns its standard output into lines that a test can
 * wait for. Output gathers in m_pending, and collect() moves finished lines to m_lines, where
 * waitForLine() takes them out and linesStartingWith() only copies them. Call start() before
 * waiting; the destructor kills a helper that is still running.
 */
#include "tests/platform/PeerProcess.h"

#include <QDeadlineTimer>

PeerProcess::PeerProcess(QString program, QStringList prefix)
    : m_program(std::move(program))
    , m_prefix(std::move(prefix))
    , m_process(std::make_unique<QProcess>())
{
    // Errors show up in the test's own error output; standard output stays readable here.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

PeerProcess::~PeerProcess()
{
    kill();
}

void PeerProcess::start(const QStringList& arguments)
{
    if (m_prefix.isEmpty()) {
        m_process->start(m_program, arguments);
    } else {
        // With prefix { p, q } this runs p with q, the program and then the arguments.
        m_process->start(m_prefix.first(), m_prefix.mid(1) + QStringList { m_program } + arguments);
    }
}

void PeerProcess::collect()
{
    m_pending += m_process->readAllStandardOutput();
    qsizetype end;
    // A line without its newline yet stays in m_pending: "ab\ncd" yields "ab" and keeps "cd" for
    // the next read.
    while ((end = m_pending.indexOf('\n')) >= 0) {
        m_lines << QString::fromUtf8(m_pending.left(end));
        m_pending.remove(0, end + 1);
    }
}

QString PeerProcess::waitForLine(const QString& prefix, std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    for (;;) {
        // Looked at before the last read, so that nothing written before the end is missed.
        const bool ended = m_process->state() == QProcess::NotRunning;
        collect();
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            if (m_lines[i].startsWith(prefix))
                return m_lines.takeAt(i);
        }
        if (ended || deadline.hasExpired())
            return {};
        // A negative wait would mean no limit, so it is at least 1 ms; the loop itself judges the
        // outcome.
        m_process->waitForReadyRead(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)));
    }
}

QStringList PeerProcess::linesStartingWith(const QString& prefix)
{
    collect();
    QStringList found;
    for (const QString& line : std::as_const(m_lines)) {
        if (line.startsWith(prefix))
            found << line;
    }
    return found;
}

int PeerProcess::waitForExit(std::chrono::milliseconds timeout)
{
    if (m_process->state() != QProcess::NotRunning
        && !m_process->waitForFinished(static_cast<int>(timeout.count())))
        return -1;
    collect();
    // A crash also gives -1, as its exit code means nothing.
    return m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
}

void PeerProcess::kill()
{
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}
