#pragma once

// What the face's commands ask of the window itself.

#include <string>

class WindowActions {
public:
    virtual ~WindowActions() = default;

    // Moves the window with the mouse until the button is released.
    virtual void DragWindow() = 0;
    virtual void minimizeWindow() = 0;
    // Hides the window, leaving only the tray icon.
    virtual void hideToTray() = 0;
    // The orderly shutdown.
    virtual void EndMe() = 0;
    virtual void hideDownloadGrid() = 0;
    // The grid visible and in front of the face.
    virtual void ShowDownloadGrid() = 0;
    virtual void openHelp() = 0;
    virtual void openWebSite() = 0;
    // Lets the user pick the download folder; saving is the caller's.
    virtual void ChooseDownloadFolder() = 0;
    // Starts the clipboard agent (true) or tells it to exit (false).
    virtual void Monitor(bool bState) = 0;
    // Takes text as the Proxy setting, as the face's proxy field gave it, and saves it.
    virtual void useProxy(const std::string& text) = 0;
    // Takes text as the Speed Limit setting in KB/s, as the face's field gave it, and saves it.
    virtual void useSpeedLimit(const std::string& text) = 0;
    // The settings view's choices, as its controls gave them, each saved.
    virtual void useSimultaneousDownloads(const std::string& text) = 0;
    virtual void useConnections(const std::string& text) = 0;
    virtual void useTheme(const std::string& text) = 0;
    virtual void useQuality(const std::string& text) = 0;
};
