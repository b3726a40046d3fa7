#include "shell/WindowScreen.h"

#include "listview/DownloadListView.h"
#include "shell/FlashHost.h"
#include "listview/Prompt.h"
#include "shell/frmMenu.h"

#include <QAction>
#include <utility>

WindowScreen::WindowScreen(
    DownloadListView& view, FlashHost& flash, Prompt& prompt, std::function<frmMenu*()> menu)
    : m_view(view)
    , m_flash(flash)
    , m_prompt(prompt)
    , m_menu(std::move(menu))
{
}

void WindowScreen::refreshList()
{
    m_view.refreshList();
}

bool WindowScreen::findCurrentRow(int id)
{
    return m_view.findCurrentRow(id);
}

void WindowScreen::forgetCurrentRow()
{
    m_view.forgetCurrentRow();
}

void WindowScreen::showCurrentRowStatus(const std::string& status)
{
    m_view.showCurrentRowStatus(status);
}

void WindowScreen::SetMovieVariable(const std::string& name, const std::string& value)
{
    m_flash.SetVariable(name, value);
}

void WindowScreen::warn(const std::string& text, const std::string& title, Icon icon)
{
    m_prompt.warn(text, title, icon);
}

bool WindowScreen::confirm(const std::string& text)
{
    return m_prompt.confirm(text);
}

void WindowScreen::setToggleCaption(const std::string& caption)
{
    if (frmMenu* menu = m_menu())
        menu->mnuDownload()->setText(QString::fromStdString(caption));
}

void WindowScreen::explainFailure(const std::string& reason)
{
    m_view.explainFailure(reason);
}
