#pragma once

// The whole road against the loopback server: the list, the one Download
// component, the resolver and the runner, with the list's commands and a
// screen that records. Videos go to a folder in a temporary folder.

#include "transfer/Download.h"
#include "queue/DownloadList.h"
#include "resolve/LinkResolver.h"
#include "queue/ListCommands.h"
#include "tests/support/LoopbackServer.h"
#include "queue/QueueRunner.h"
#include "tests/queue/RecordingScreen.h"

#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>

class RunnerFixture : public ::testing::Test {
protected:
    RunnerFixture()
        : m_resolver(m_download, m_tmp.filePath(QStringLiteral("Parse.qpx")).toStdString())
        , m_runner(m_list, m_download, m_resolver, m_screen, [this] { return m_connected; })
        , m_commands(m_list, m_screen, m_runner)
    {
        m_download.setTimeouts(std::chrono::seconds(5), std::chrono::seconds(5));
        m_runner.setDownloadFolder(folder().toStdString());
    }

    QString folder() const { return m_tmp.filePath(QStringLiteral("videos")); }
    const DownloadItem& item(int position) const { return m_list.at(position); }

    QTemporaryDir m_tmp;
    LoopbackServer m_server;
    DownloadList m_list;
    Download m_download;
    LinkResolver m_resolver;
    RecordingScreen m_screen { m_list };
    // What the runner is told of the connection before a run.
    bool m_connected = true;
    QueueRunner m_runner;
    ListCommands m_commands;
};
