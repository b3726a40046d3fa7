#pragma once

// The whole road against the loopback server: the queue as a front end has
// it (the list, the one Download component, the resolver, the runner and the
// list's commands) with a screen that records. Videos go to a folder in a
// temporary folder.

#include "queue/DownloadQueue.h"
#include "queue/ItemStatus.h"
#include "settings/DownloadFolderSetting.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/RecordingScreen.h"
#include "tests/support/VideoPages.h"

#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>

class RunnerFixture : public ::testing::Test {
protected:
    RunnerFixture()
    {
        m_download.setTimeouts(std::chrono::seconds(5), std::chrono::seconds(5));
        m_folder.setGiven(folder());
        m_runner.setDownloadFolder(m_folder);
    }

    QString folder() const { return m_tmp.filePath(QStringLiteral("videos")); }
    const DownloadItem& item(int position) const { return m_list.at(position); }

    // Serves file at /v/long.flv, adds its page and runs it over one connection until more
    // than cancelPast bytes have come, then stops the run: the item is left Cancelled with
    // its part kept.
    void runAndCancelPast(const ServedFile& file, qint64 cancelPast)
    {
        m_server.serveFile("/v/long.flv", file);
        m_download.setConnectionLimit(1);
        m_commands.AddUrlToList(servePutFilePage(m_server, "long", "/v/long.flv"));
        bool asked = false;
        m_screen.onStatus = [&](const std::string& status) {
            if (!asked && ItemStatus(status).isNumber() && m_download.bytesReceived() > cancelPast) {
                asked = true;
                m_runner.ToggleDownloading();
            }
        };
        m_runner.ToggleDownloading();
        m_screen.onStatus = nullptr;
        ASSERT_EQ(item(0).statusText(), "Cancelled");
    }

    QTemporaryDir m_tmp;
    DownloadFolderSetting m_folder;
    LoopbackServer m_server;
    // What the runner is told of the connection before a run.
    bool m_connected = true;
    std::unique_ptr<RecordingScreen> m_recording;
    DownloadQueue m_queue { m_tmp.filePath(QStringLiteral("Parse.qpx")).toStdString(),
        [this](DownloadList& list, Download&) -> QueueScreen& {
            m_recording = std::make_unique<RecordingScreen>(list);
            return *m_recording;
        },
        [this] { return m_connected; } };

    DownloadList& m_list = m_queue.list();
    Download& m_download = m_queue.download();
    LinkResolver& m_resolver = m_queue.resolver();
    RecordingScreen& m_screen = *m_recording;
    QueueRunner& m_runner = m_queue.runner();
    ListCommands& m_commands = m_queue.commands();
};
