#include "clip/ClipAgent.h"

#include "clip/ClipArgument.h"
#include "clip/MatchTexts.h"
#include "platform/AgentNotice.h"
#include "platform/MailboxAddress.h"
#include "platform/MailboxSender.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcClip, "tarvik.clip")

namespace clip {

ClipAgent::ClipAgent(ClipboardReader readClipboard, QObject* parent)
    : QObject(parent)
    , m_readClipboard(std::move(readClipboard))
{
    m_tmrMonitor.setInterval(PollInterval);
    // Polling needs no precision; a coarse timer lets the system bundle wake-ups.
    m_tmrMonitor.setTimerType(Qt::CoarseTimer);
    connect(&m_tmrMonitor, &QTimer::timeout, this, &ClipAgent::tick);
    connect(&m_txtNewHandle, &platform::MailboxReceiver::textReceived, this, &ClipAgent::onNewHandleText);
}

void ClipAgent::startMonitoring()
{
    m_tmrMonitor.start();
}

void ClipAgent::setTargetHandle(qint32 handle)
{
    m_targetHandle = handle;
    tellTargetAboutTheClipboard();
}

void ClipAgent::tellTargetAboutTheClipboard() const
{
    if (m_clipboardProblem.isEmpty())
        return;
    if (!platform::sendToMailbox(platform::MailboxAddress::fromHandle(m_targetHandle),
            platform::agentnotice::make(m_clipboardProblem), SendTimeout))
        qCInfo(lcClip) << "nobody took the notice at handle" << m_targetHandle;
}

void ClipAgent::tick()
{
    const QString text = m_readClipboard();
    // A copied text that would read as the agent's notice is not handed on.
    if (text != m_lastClipText && GetPathType(text.toStdString()) != -1
        && !platform::agentnotice::read(text)) {
        // The send waits until the main program has taken the address.
        if (!platform::sendToMailbox(platform::MailboxAddress::fromHandle(m_targetHandle), text, SendTimeout))
            qCInfo(lcClip) << "nobody took the address at handle" << m_targetHandle;
    }
    m_lastClipText = text;
}

void ClipAgent::onNewHandleText(const QString& text)
{
    if (text.isEmpty())
        return;
    if (text == QLatin1String(ExitArgument)) {
        emit exitRequested();
        return;
    }
    // A text that is no handle leaves the target as it is.
    if (const std::optional<qint32> handle = platform::parseHandle(text))
        setTargetHandle(*handle);
}

} // namespace clip
