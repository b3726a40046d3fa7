#pragma once

// Turns SIGINT and SIGTERM into a Qt signal on the thread that runs the event
// loop: the handler only writes the signal's number into a pipe, and a socket
// notifier reads it there.

#include <QObject>
#include <QSocketNotifier>
#include <memory>

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // False when the pipe or the handlers could not be set up.
    bool install();

    // Turns readable when a signal has arrived and is not yet delivered, for a wait outside
    // the event loop; -1 when not installed.
    static int pendingDescriptor();
    // Emits received for the signals that arrived, without waiting for the event loop.
    void deliverPending() { readPipe(); }

signals:
    // After the first one, the signals have their default effect again, so that
    // a second Ctrl-C ends a program that does not wind down.
    void received(int signalNumber);

private:
    void readPipe();

    // Held here, not by the Qt parent: it must go before the pipe it watches is closed.
    std::unique_ptr<QSocketNotifier> m_notifier;
};
