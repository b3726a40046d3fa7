#pragma once

// The whole road against the loopback server: the queue as a front end has
// it (the list, the one Download component, the resolver, the runner and the
// list's commands) with a screen that records. Videos go to a folder in a
// temporary folder.

#include "queue/DownloadQueue.h"
#include "settings/DownloadFolderSetting.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/RecordingScreen.h"

#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>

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
