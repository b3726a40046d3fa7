#pragma once

// A private X server (Xvfb) for a test: its clipboard, through xclip, and what a
// desktop does to the windows on it: find one by its title, take its picture,
// ask it to close.

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <chrono>
#include <cstdint>
#include <optional>

struct xcb_connection_t;

class XvfbDisplay {
public:
    XvfbDisplay();
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // False when the server or the connection to it could not be had; error() says why.
    bool isRunning() const { return m_connection != nullptr; }
    const QString& error() const { return m_error; }
    // ":N", for DISPLAY.
    const QString& display() const { return m_name; }

    // Makes text the clipboard's content, owned by an xclip process; true once the
    // clipboard reads back as text.
    bool copy(const QString& text);

    // A mapped top-level window with this title, waited for.
    std::optional<std::uint32_t> waitForWindow(const QString& title, std::chrono::milliseconds timeout);
    // True once a window manager has taken the display (it names itself on the root window).
    bool waitForWindowManager(std::chrono::milliseconds timeout);
    QRect geometry(std::uint32_t window);
    // The class half of WM_CLASS, by which an X11 task bar finds the window's desktop entry.
    QString windowClass(std::uint32_t window);
    QImage picture(std::uint32_t window);
    // What the window manager sends for Alt+F4 or the task bar's close: WM_DELETE_WINDOW.
    // False when the window does not take part in that protocol.
    bool requestClose(std::uint32_t window);

private:
    std::uint32_t atom(const char* name);
    QString title(std::uint32_t window);

    QProcess m_server;
    QString m_name;
    QString m_error;
    xcb_connection_t* m_connection = nullptr;
};
