#pragma once

// The running agent: once a second it reads the clipboard's text and, when the
// text has changed and names a supported service, hands it to the mailbox of
// TargetHandle. Later starts of the program write their argument into
// txtNewHandle: a new handle to send to, or "Exit".

#include "platform/MailboxReceiver.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>

namespace clip {

class ClipAgent : public QObject {
    Q_OBJECT
public:
    // The clipboard's text; empty when it holds none or cannot be read.
    using ClipboardReader = std::function<QString()>;

    static constexpr std::chrono::milliseconds PollInterval { 1000 };
    // How long a delivery may take before the main program counts as gone.
    static constexpr std::chrono::milliseconds SendTimeout { 5000 };

    explicit ClipAgent(ClipboardReader readClipboard, QObject* parent = nullptr);

    // txtNewHandle: where later starts find the agent.
    platform::MailboxReceiver& txtNewHandle() { return m_txtNewHandle; }

    // A new target is told at once when the agent cannot see the clipboard.
    void setTargetHandle(qint32 handle);
    // Why the agent cannot see the desktop's clipboard; empty when it can.
    void setClipboardProblem(const QString& problem) { m_clipboardProblem = problem; }
    qint32 TargetHandle() const { return m_targetHandle; }
    const QString& LastClipText() const { return m_lastClipText; }

    // Starts tmrMonitor.
    void startMonitoring();
    // One tick of tmrMonitor.
    void tick();
    // A later start wrote text into txtNewHandle.
    void onNewHandleText(const QString& text);

signals:
    // "Exit" arrived: the program ends.
    void exitRequested();

private:
    void tellTargetAboutTheClipboard() const;

    ClipboardReader m_readClipboard;
    platform::MailboxReceiver m_txtNewHandle;
    QTimer m_tmrMonitor;
    qint32 m_targetHandle = 0;
    QString m_lastClipText;
    QString m_clipboardProblem;
};

} // namespace clip
