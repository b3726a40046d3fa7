#pragma once

// The download grid as the window lays it out, offscreen: the list, message
// boxes that are never shown, a pump and the view, with the grid in its place.

#include "listview/DownloadGrid.h"
#include "listview/DownloadListController.h"
#include "platform/MessagePump.h"
#include "queue/DownloadList.h"
#include "shell/MessageBoxPrompt.h"

#include <QWidget>

struct GridWindow {
    GridWindow()
        : prompt(&window, QStringLiteral("Tarvik"))
        , view(list, prompt, pump, &window)
    {
        window.resize(630, 535);
        prompt.setShowing(false);
        view.grid()->setGeometry(23, 177, 572, 179);
        view.FormatDownloadGrid(true);
    }

    QWidget window;
    DownloadList list;
    MessageBoxPrompt prompt;
    MessagePump pump;
    DownloadListController view;
};
