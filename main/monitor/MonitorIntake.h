#pragma once

// The intake of addresses that the clipboard agent hands in through
// txtMonitor: each one is added to the list and shown in the face's address
// field, and a run starts 200 ms later when none is active.

#include <QObject>
#include <QString>
#include <functional>
#include <string>

class ListCommands;
class QueueRunner;

namespace platform {
class MailboxReceiver;
}

class MonitorIntake : public QObject {
    Q_OBJECT
public:
    // What the intake needs of the window.
    struct Window {
        std::function<void(const std::string& address)> AddUrlToList;
        std::function<void(const std::string& name, const std::string& value)> SetMovieVariable;
        std::function<bool()> Downloading;
        // Enables the one-shot tmrDownload, whose tick starts a run.
        std::function<void()> startTmrDownload;
    };

    // The window's parts that do each of these; setMovieVariable writes the face's variable.
    static Window windowOf(ListCommands& commands, QueueRunner& runner,
        std::function<void(const std::string& name, const std::string& value)> setMovieVariable);

    // Every text delivered to txtMonitor goes through onText.
    MonitorIntake(platform::MailboxReceiver& txtMonitor, Window window, QObject* parent = nullptr);

    // Whether the address field is in the user's hands: focused, with text the user typed
    // and has not added. lastShown: what the intake last put there. The intake then adds
    // the address without writing it over the user's text.
    void setAddressFieldInUse(std::function<bool(const std::string& lastShown)> inUse)
    {
        m_addressFieldInUse = std::move(inUse);
    }

    // One change of txtMonitor's text. Empty text (the mailbox cleared) adds nothing; the
    // agent's notice is no address.
    void onText(const QString& text);

signals:
    // The agent says that it cannot see the clipboard, and why.
    void agentCannotWatch(const QString& reason);

private:
    Window m_window;
    std::function<bool(const std::string&)> m_addressFieldInUse;
    std::string m_lastShown;
};
