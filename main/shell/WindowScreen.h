#pragma once

// The runner's screen in the window: the grid shows the list, the face shows
// the run's state, message boxes ask and warn, the tray menu carries the
// start/stop caption.

#include "queue/QueueScreen.h"

#include <functional>

class DownloadListView;
class FlashHost;
class Prompt;
class frmMenu;

class WindowScreen : public QueueScreen {
public:
    WindowScreen(DownloadListView& view, FlashHost& flash, Prompt& prompt, std::function<frmMenu*()> menu);

    void refreshList() override;
    bool findCurrentRow(int id) override;
    void forgetCurrentRow() override;
    void showCurrentRowStatus(const std::string& status) override;
    void SetMovieVariable(const std::string& name, const std::string& value) override;
    void warn(const std::string& text, const std::string& title, Icon icon) override;
    bool confirm(const std::string& text) override;
    void setToggleCaption(const std::string& caption) override;
    void explainFailure(const std::string& reason) override;

private:
    DownloadListView& m_view;
    FlashHost& m_flash;
    Prompt& m_prompt;
    // The menu is loaded after the window's layout, and unloaded at shutdown.
    std::function<frmMenu*()> m_menu;
};
