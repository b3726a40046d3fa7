#pragma once

// A private X server (Xvfb) for one test, and the clipboard on it through
// xclip: the agent reads a real X clipboard that another client owns.

#include <QProcess>
#include <QString>
#include <memory>

class XvfbDisplay {
public:
    XvfbDisplay();
    ~XvfbDisplay();

    // False when Xvfb could not be started; error() says why.
    bool isRunning() const { return !m_display.isEmpty(); }
    const QString& error() const { return m_error; }
    // ":N"
    const QString& display() const { return m_display; }

    // Makes text the clipboard's content, owned by an xclip process; true once the
    // clipboard reads back as text.
    bool copy(const QString& text);

private:
    std::unique_ptr<QProcess> m_server;
    QString m_display;
    QString m_error;
};
