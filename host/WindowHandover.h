#pragma once

// Hands a browser item to Tarvik's window through the window's well-known mailbox,
// as a second start of the window hands it addresses, and waits for the window's
// answer in a mailbox of the host's own. When no window runs, one is started from
// the host's folder (with nothing on its command line: the cookies stay off it) and
// the item goes to it once it listens.

#include "platform/BrowserItem.h"

#include <QString>
#include <chrono>

class WindowHandover {
public:
    struct Options {
        // The mailbox folder; the user's when empty.
        QString mailboxFolder;
        // The window's program, started when no window answers.
        QString windowProgram;
        // How long a window that was started may take to listen.
        std::chrono::milliseconds startLimit { 30000 };
        // How long the window may take over its answer.
        std::chrono::milliseconds answerLimit { 20000 };
    };

    explicit WindowHandover(Options options);

    struct Result {
        bool ok = false;
        // The window's answer ("Added", ...), or why it could not be asked.
        QString text;
    };
    Result hand(platform::BrowserItem item);

private:
    bool send(const QString& text, std::chrono::milliseconds timeout) const;
    bool startWindow(QString& why) const;

    Options m_options;
};
