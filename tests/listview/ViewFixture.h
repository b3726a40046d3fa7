#pragma once

// A download list view on a real grid, offscreen, in the window's size: the
// list, the message boxes (never shown: a test answers them), a pump that lets
// events through at every call, and the view.

#include "listview/DownloadGrid.h"
#include "listview/DownloadGridPort.h"
#include "listview/DownloadListController.h"
#include "listview/DownloadListModel.h"
#include "platform/MessagePump.h"
#include "queue/DownloadList.h"
#include "shell/MessageBoxPrompt.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class ViewFixture : public ::testing::Test {
protected:
    explicit ViewFixture(DownloadListController::FillStep fillStep = {})
        : m_prompt(&m_window, QStringLiteral("Tarvik"))
        , m_pump(std::chrono::microseconds(0), 1)
        , m_view(m_list, m_prompt, m_pump, &m_window, std::move(fillStep))
    {
        m_prompt.setShowing(false);
        m_window.resize(630, 535);
        grid().setGeometry(23, 177, 572, 179);
        m_view.FormatDownloadGrid(true);
        m_window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    }

    DownloadGrid& grid() { return *m_view.grid(); }
    DownloadGridPort& adapter() { return m_view.adapter(); }
    DownloadListModel* model() { return m_view.listModel(); }

    // Items a, b, c ... with the statuses given, then a fill.
    void fillWith(const std::vector<std::string>& statuses)
    {
        for (std::size_t i = 0; i < statuses.size(); ++i) {
            const std::string name(1, static_cast<char>('a' + i));
            m_list.AddItem("http://www.putfile.com/" + name, name + ".flv", statuses[i], "1 KB");
        }
        m_view.FillDownloadGrid();
    }

    std::string text(int row, int column) { return adapter().cellText({ row, column }); }

    // The addresses' last letters, in list order, after checking that IDs are positions + 1.
    std::string listLetters() const
    {
        std::string letters;
        for (int p = 0; p < m_list.count(); ++p) {
            EXPECT_EQ(m_list.at(p).ID, p + 1);
            letters += m_list.at(p).Video_URL.back();
        }
        return letters;
    }
    // The same for the grid's rows, from their address and ID cells.
    std::string gridLetters()
    {
        std::string letters;
        for (int row = adapter().firstRow(); row != -1;
             row = adapter().sibling(row, ListGrid::Sibling::Next)) {
            EXPECT_EQ(text(row, ListGrid::IdColumn), std::to_string(row + 1));
            letters += text(row, ListGrid::UrlColumn).back();
        }
        return letters;
    }

    QModelIndex cell(int row, int column) { return grid().model()->index(row, column); }
    void click(int row, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(
            grid().viewport(), Qt::LeftButton, modifiers, grid().visualRect(cell(row, column)).center());
    }

    QWidget m_window;
    DownloadList m_list;
    MessageBoxPrompt m_prompt;
    MessagePump m_pump;
    DownloadListController m_view;
};
