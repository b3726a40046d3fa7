/*
 * Reads a whole file or standard input into memory, then splits it into addresses, skipping blank
 * and comment lines. Polling the input together with an interrupt descriptor lets a signal end a
 * read that would otherwise block; the outcome tells the caller which way it ended.
 */
#include "cli/BatchFile.h"

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace batchfile {

namespace {

using Outcome = Batch::Outcome;

// Reads fd to its end, waiting on it and on interruptDescriptor together, so that a signal
// ends a read that would wait on a terminal or a pipe for ever.
Outcome readAll(int fd, int interruptDescriptor, QByteArray& bytes)
{
    char buffer[65536];
    for (;;) {
        pollfd waits[2] = { { fd, POLLIN, 0 }, { interruptDescriptor, POLLIN, 0 } };
        if (::poll(waits, interruptDescriptor >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            return Outcome::Unreadable;
        }
        // Tested before the input, so an interruption wins when both are ready.
        if (interruptDescriptor >= 0 && (waits[1].revents & POLLIN))
            return Outcome::Interrupted;
        if (waits[0].revents == 0)
            continue;
        // Reached on POLLHUP or POLLERR too: read() then tells the end from an error.
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0)
            return Outcome::Read;
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return Outcome::Unreadable;
        }
        bytes.append(buffer, got);
    }
}

} // namespace

Batch read(const std::string& path, int interruptDescriptor)
{
    Batch batch;
    const bool standardInput = path == "-";
    const int fd = standardInput
        ? STDIN_FILENO
        : ::open(QFile::encodeName(QString::fromStdString(path)).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        batch.outcome = Outcome::Unreadable;
        return batch;
    }
    QByteArray bytes;
    batch.outcome = readAll(fd, interruptDescriptor, bytes);
    if (!standardInput)
        ::close(fd);
    // What was read before a failure or a signal is dropped: a last line cut in half could pass
    // for an address.
    if (batch.outcome != Outcome::Read)
        return batch;
    for (const QByteArray& raw : bytes.split('\n')) {
        // Takes the carriage return of a CRLF file too, and lets an indented # start a comment.
        const QByteArray line = raw.trimmed();
        if (!line.isEmpty() && !line.startsWith('#'))
            batch.addresses.push_back(line.toStdString());
    }
    return batch;
}

} // namespace batchfile
